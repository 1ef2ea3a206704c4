/*
 * Lays out a permission row whose colours, status words and button all follow one flag, m_granted.
 * The constructor builds the widgets without a status and ends in refresh(), which setGranted()
 * also calls, so both paths give the same result. The card and its icon well keep no colour of
 * their own: they work it out from the flag while painting and only need a repaint.
 */
#include "design/PMPermissionCard.h"

#include "design/PMButton.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {

namespace {

// Asks the card for its state colour on each paint, so a change of state needs no setter here,
// just update().
class IconWell : public QWidget {
public:
    // The card is still under construction when it passes itself in, so the pointer is only stored
    // here and first used when painting.
    IconWell(const QString& icon, const PMPermissionCard* card, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_card(card)
    {
        setFixedSize(40, 40);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor c = m_card->stateColor();
        shapes::fillAndBorder(p, QRectF(rect()), 10, palette::withAlpha(c, 0.12), Qt::transparent, 0);
        symbols::paint(p, m_icon, QRectF(rect()), 16, QFont::DemiBold, c);
    }

private:
    QString m_icon;
    const PMPermissionCard* m_card;
};

} // namespace

PMPermissionCard::PMPermissionCard(const QString& icon, const QString& title, const QString& subtitle, bool granted,
    const QString& ctaLabel, const QString& ctaIcon, std::function<void()> onCTA, QWidget* parent)
    : QWidget(parent)
    , m_granted(granted)
    , m_onCTA(std::move(onCTA))
    , m_well(new IconWell(icon, this, this))
    , m_title(new PMText(title, fonts::font(13, QFont::DemiBold), PMTheme::textPrimary, this))
    , m_statusIcon(new SymbolView({}, 10, QFont::DemiBold, PMTheme::green, this))
    , m_status(new PMText({}, fonts::font(10, QFont::DemiBold), PMTheme::green, this))
    , m_subtitle(new PMText(subtitle, fonts::font(11, QFont::Normal), PMTheme::textSecondary, this))
    , m_cta(new PMButton(ButtonStyle::primary, ctaLabel, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_subtitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_subtitle->setWrap(true);
    m_subtitle->setMaxLines(2);
    m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!ctaIcon.isEmpty()) {
        m_cta->setSymbol(ctaIcon);
        m_cta->setSymbolFont(11, QFont::Bold);
    }
    // The button is shown for a missing permission even without an action; the check matters
    // because calling an empty std::function throws.
    connect(m_cta, &QAbstractButton::clicked, this, [this] {
        if (m_onCTA)
            m_onCTA();
    });

    auto* status = new QHBoxLayout;
    status->setSpacing(3);
    status->addWidget(m_statusIcon, 0, Qt::AlignVCenter);
    status->addWidget(m_status, 0, Qt::AlignVCenter);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    titleRow->addLayout(status);
    titleRow->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addLayout(titleRow);
    column->addWidget(m_subtitle);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(0);
    row->addWidget(m_well, 0, Qt::AlignVCenter);
    row->addSpacing(14);
    // The stretch factor hands the spare width to the text column, which keeps the button at the
    // trailing end.
    row->addLayout(column, 1);
    // Text, 14, a flexible space of at least 8, 14, button: at least 36 in all.
    // The last 14 goes with the button when it hides.
    row->addSpacing(14);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    // The layout owns this spacer; the pointer is kept so that refresh() can collapse it together
    // with the button.
    m_ctaGap = new QSpacerItem(14, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addSpacerItem(m_ctaGap);
    row->addWidget(m_cta, 0, Qt::AlignVCenter);
    // Has to come last: refresh() uses m_ctaGap, which has no value until the spacer above is
    // created.
    refresh();
}

QColor PMPermissionCard::stateColor() const { return m_granted ? PMTheme::green : PMTheme::yellow; }

QString PMPermissionCard::statusText() const { return m_status->text(); }

// There is no early return for an unchanged value; repeating a call just applies the same look
// again.
void PMPermissionCard::setGranted(bool granted)
{
    m_granted = granted;
    refresh();
}

// Brings every part that depends on m_granted into line with it. Code that changes the flag has to
// call this afterwards, or the icon, words and button keep showing the previous state.
void PMPermissionCard::refresh()
{
    const QColor c = stateColor();
    m_statusIcon->setName(
        m_granted ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.triangle.fill"));
    m_statusIcon->setBrush(c);
    m_status->setText(m_granted ? QStringLiteral("Granted") : QStringLiteral("Required"));
    m_status->setColor(c);
    m_cta->setVisible(!m_granted);
    // A spacer does not disappear with the widget beside it, so its width is set by hand: the
    // fixed gaps after the text come to 14 + 8 + 14 = 36 with the button and 14 + 8 + 0 = 22
    // without. The layout caches sizes and has to be invalidated before the new width counts.
    m_ctaGap->changeSize(m_granted ? 0 : 14, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (layout())
        layout()->invalidate();
    m_well->update();
    update();
}

void PMPermissionCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor border
        = m_granted ? palette::withAlpha(PMTheme::green, 0.25) : palette::withAlpha(PMTheme::yellow, 0.3);
    shapes::fillAndBorder(p, QRectF(rect()), 12, PMTheme::card, border, 1);
}

} // namespace pm
