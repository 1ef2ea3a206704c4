/*
 * Builds the About page: icon, name and version, four links and a row of feature chips. The
 * website and support address come from the preferences as free text, and aboutLinks() turns them
 * into addresses or into empty URLs. An empty URL disables its LinkRow, so a click reaches
 * AboutPage::open() only for a valid one. There the opener runs on a worker thread, and its result
 * comes back to the page as the answer line and the linkHandled signal.
 */
#include "settings/AboutTab.h"

#include "app/BuildInfo.h"
#include "app/PreferenceCatalog.h"
#include "design/AppIconImage.h"
#include "design/Fonts.h"
#include "design/PMCard.h"
#include "design/PMSectionHeader.h"
#include "design/PMText.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "platform/DesktopServices.h"
#include "platform/HostWords.h"
#include "settings/PageSections.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace pm {

namespace {

// Accepts only http and https addresses with a host and returns an empty, invalid URL for
// everything else. A bare host name without a scheme is refused, and so is a file URL. QUrl
// lowercases the scheme, so "HTTPS" passes too.
QUrl webAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

QUrl withPath(QUrl base, const QString& page)
{
    // An empty URL that is given a path counts as valid, so without this check a missing website
    // would still enable the privacy and terms rows.
    if (!base.isValid())
        return {};
    QString path = base.path();
    // Trailing slashes go first because `page` brings its own: "/app//" with "/privacy" gives
    // "/app/privacy", and "/" gives "/privacy".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + page);
    // The query and fragment belong to the website's own page and must not carry over to the new
    // path.
    base.setQuery(QString());
    base.setFragment(QString());
    return base;
}

// A chip: symbol and text on a capsule of the card colour.
class FeatureChip final : public QWidget {
public:
    FeatureChip(const QString& symbol, const QString& text, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(5);
        row->addWidget(new SymbolView(symbol, 10, QFont::Normal, PMTheme::textSecondary, this), 0, Qt::AlignVCenter);
        row->addWidget(
            new PMText(text, fonts::font(11, QFont::Medium), PMTheme::textSecondary, this), 0, Qt::AlignVCenter);
        // Fixed both ways, the chip keeps the size its layout asks for, so the capsule fits
        // closely around symbol and text.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the 1-pixel outline inside the widget: at 26 high the
        // path runs from 0.5 to 25.5 and the stroke covers 0 to 26. The corner radius is then
        // 12.5, which makes the ends half circles.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, PMTheme::card);
        painter.setPen(QPen(palette::withAlpha(PMTheme::hairline, 0.5), 1));
        painter.drawPath(capsule);
    }
};

// Shared by LinkRow's sizeHint() and paintEvent(), so the title is measured in the font it is
// drawn in.
QFont titleFont() { return fonts::font(13); }

} // namespace

QString appVersionString(const QString& version) { return version.isEmpty() ? QStringLiteral("1.0") : version; }

QString appBuildString(const QString& build) { return build.isEmpty() ? QStringLiteral("1") : build; }

// With both values empty the fallbacks give "Version 1.0 · build 1".
QString versionLine(const QString& version, const QString& build)
{
    return QStringLiteral("Version %1 \u00b7 build %2").arg(appVersionString(version), appBuildString(build));
}

AboutLinks aboutLinks(const QString& website, const QString& supportAddress)
{
    // Letters, digits and a few signs around a single @, with no hyphen at the start. Text with a
    // space, a "?" or a second @ does not match, so nothing can follow the address in the mailto
    // link. Static, so the pattern is built once.
    static const QRegularExpression plainAddress(QStringLiteral("^[A-Za-z0-9._%+][A-Za-z0-9._%+-]*@[A-Za-z0-9.-]+$"));
    AboutLinks links;
    links.website = webAddress(website);
    links.privacy = withPath(links.website, QStringLiteral("/privacy"));
    links.terms = withPath(links.website, QStringLiteral("/terms"));
    // Without a match links.support stays an empty URL, which disables the email row.
    if (plainAddress.match(supportAddress.trimmed()).hasMatch())
        links.support = QUrl(QStringLiteral("mailto:") + supportAddress.trimmed());
    return links;
}

LinkRow::LinkRow(const QString& symbol, const QString& title, QUrl address, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_address(std::move(address))
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // A disabled button emits no clicked signal, so a row without a valid address is shown faded
    // and does nothing.
    setEnabled(m_address.isValid());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LinkRow::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // The widths are margin, symbol, gap, title, gap, arrow and margin: a title 100 wide gives
    // 180. The 20 in the height is the 10 above and below that paintEvent() leaves free, so text
    // 16 high gives 38. Change these numbers together with those in paintEvent().
    return {12 + 18 + 12 + metrics.horizontalAdvance(text()) + 12 + 14 + 12, std::max(metrics.height(), 18) + 20};
}

void LinkRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything drawn after it, so symbol, title and arrow fade together.
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (isDown())
        painter.setOpacity(0.7);
    const QRect inner = rect().adjusted(12, 10, -12, -10);
    const QRect symbolFrame(inner.left(), inner.top(), 18, inner.height());
    symbols::paint(painter, m_symbol, symbolFrame, 12, QFont::Normal, PMTheme::accent);
    painter.setFont(titleFont());
    painter.setPen(PMTheme::textPrimary);
    painter.drawText(inner.adjusted(18 + 12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QRect arrowFrame(inner.right() - 14, inner.top(), 14, inner.height());
    symbols::paint(
        painter, QStringLiteral("arrow.up.right.square"), arrowFrame, 10, QFont::Normal, PMTheme::textTertiary);
}

// Builds the whole page once from `info`; later changes to the preferences do not reach it.
// `opener` is kept as a plain pointer and may be null, which open() answers with a message.
AboutPage::AboutPage(const Info& info, DesktopOpener* opener, QWidget* parent)
    : QWidget(parent)
    , m_opener(opener)
    , m_version(new PMText(versionLine(info.version, info.build), fonts::font(11, QFont::Medium, FontDesign::rounded),
          PMTheme::textTertiary, this))
    , m_answer(makeAnswerLine(this))
    , m_chips(new QWidget(this))
    , m_icon(nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageColumn(680, true, this);
    page->body()->layout()->setContentsMargins(22, 24, 22, 24);
    page->column()->setSpacing(24);
    layout->addWidget(page);

    // Hero.
    auto* hero = new QWidget(this);
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(0, 8, 0, 8);
    heroColumn->setSpacing(12);
    auto* icon = new AppIconImage(QStringLiteral("app"), hero);
    icon->setFixedSize(92, 92);
    // The icon takes ownership of the effect in setGraphicsEffect().
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(palette::withAlpha(PMTheme::accent, 0.5));
    shadow->setBlurRadius(48); // Qt's blur radius is about twice the radius
    shadow->setOffset(0, 8);
    icon->setGraphicsEffect(shadow);
    m_icon = icon;
    heroColumn->addSpacing(8);
    heroColumn->addWidget(icon, 0, Qt::AlignHCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = new PMText(
        QStringLiteral("Parlomatic"), fonts::font(26, QFont::Bold, FontDesign::rounded), PMTheme::textPrimary, hero);
    auto* slogan = new PMText(QStringLiteral("Say it. Done."), fonts::font(13), PMTheme::textSecondary, hero);
    names->addWidget(name, 0, Qt::AlignHCenter);
    names->addWidget(slogan, 0, Qt::AlignHCenter);
    heroColumn->addLayout(names);
    // The version line was made in the initializer list with the page as its parent; it moves into
    // the hero, whose layout places it.
    m_version->setParent(hero);
    heroColumn->addWidget(m_version, 0, Qt::AlignHCenter);
    page->column()->addWidget(hero);

    // Links.
    const AboutLinks links = aboutLinks(info.website, info.supportAddress);
    auto* card = new PMCard(4, this);
    QVBoxLayout* rows = card->contentLayout();
    rows->setSpacing(0);
    const struct {
        const char* symbol;
        const char* title;
        QUrl address;
    } table[] = {{"globe", "Website", links.website}, {"lock.shield", "Privacy Policy", links.privacy},
        {"doc.text", "Terms of Use", links.terms}, {"envelope", "Email Support", links.support}};
    // The table's order is also the index into m_links: 0 website, 1 privacy, 2 terms, 3 support.
    // A further entry needs this bound raised and room in m_links.
    for (std::size_t i = 0; i < 4; ++i) {
        // A line goes above each row but the first, so four rows get three lines.
        if (i > 0)
            rows->addWidget(makeHairline(palette::withAlpha(PMTheme::hairline, 0.4), 12, card));
        auto* row = new LinkRow(
            QString::fromLatin1(table[i].symbol), QString::fromLatin1(table[i].title), table[i].address, card);
        connect(row, &QAbstractButton::clicked, this, [this, row] { open(row->address()); });
        rows->addWidget(row);
        m_links[i] = row;
    }
    auto* linksBox = new QWidget(this);
    auto* linksColumn = new QVBoxLayout(linksBox);
    linksColumn->setContentsMargins(0, 0, 0, 0);
    linksColumn->setSpacing(8);
    linksColumn->addWidget(new PMSectionHeader(QStringLiteral("link"), QStringLiteral("Links"), nullptr, linksBox));
    linksColumn->addWidget(card);
    m_answer->setParent(linksBox);
    linksColumn->addWidget(m_answer);
    page->column()->addWidget(linksBox);

    // Feature chips at the leading edge.
    auto* chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(12);
    chipRow->addWidget(new FeatureChip(QStringLiteral("desktopcomputer"), hostWord(HostWord::processorChip), m_chips));
    chipRow->addWidget(new FeatureChip(QStringLiteral("sparkles"), QStringLiteral("On-device speech"), m_chips));
    chipRow->addWidget(new FeatureChip(QStringLiteral("macwindow"), hostWord(HostWord::systemChip), m_chips));
    // The stretch takes the width left over and keeps the chips at the leading edge.
    chipRow->addStretch(1);
    page->column()->addWidget(m_chips);
}

// An invalid address ends here without a signal. In the other cases linkHandled follows once the
// attempt is over, whether it worked or not.
void AboutPage::open(const QUrl& address)
{
    if (!address.isValid())
        return;
    if (!m_opener) {
        showAnswer(m_answer, QStringLiteral("Links cannot be opened here: %1").arg(address.toString()), PMTheme::red);
        emit linkHandled(address);
        return;
    }
    // The worker gets a copy of the pointer and does not touch the page, which may be destroyed
    // while the call runs. The opener itself has to live until the call returns.
    DesktopOpener* opener = m_opener;
    // Opening can take time, so it runs off the GUI thread. Passing `this` to then() brings the
    // continuation back to the page's thread and drops it if the page is gone. Two quick clicks
    // run independently, and the later result is the one left showing.
    QtConcurrent::run([opener, address] {
        return opener->openUrl(address);
    }).then(this, [this, address](const Status& status) {
        // Success passes empty text, which replaces an earlier failure. Both values go into one
        // arg() call, because an address can contain "%2F", and a second arg() would take its "%2"
        // for a placeholder.
        showAnswer(m_answer,
            status ? QString() : QStringLiteral("Couldn't open %1: %2").arg(address.toString(), status.error()),
            PMTheme::red);
        emit linkHandled(address);
    });
}

// FramedTab gets a function that builds the page, and the two preferences are read when that
// function runs.
AboutTab::AboutTab(const WindowContext& context)
    : FramedTab(PMSettingsTab::about, context, [](const WindowContext& c) -> QWidget* {
        return new AboutPage(
            {buildInfo::version(), buildInfo::buildNumber(), catalog::feedbackServiceURL.read(c.preferences),
                catalog::supportEmail.read(c.preferences)},
            c.opener);
    })
{
}

} // namespace pm
