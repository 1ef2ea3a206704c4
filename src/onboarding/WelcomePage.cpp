/*
 * Draws the first onboarding page: the icon tile, title, tag line or notice, a demonstration card
 * and one chip per demonstration item. The page takes the current item and stage from the
 * onboarding flow in refresh(), which passes the item to the card and highlights the chip at the
 * same index. Card and chip each keep an animated value between 0 and 1, and its frames trigger
 * repaints that derive opacity and offsets from it. The card may instead be a widget supplied by
 * the host, which refresh() then leaves alone.
 */
#include "design/Accessibility.h"
#include "design/ChipFlowLayout.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "hud/SiriEqualizer.h"
#include "onboarding/OnboardingFlow.h"
#include "onboarding/OnboardingPages.h"
#include "onboarding/OnboardingParts.h"
#include "platform/HostWords.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {

using onboarding::gap;
using onboarding::typeface;

namespace {

constexpr QSize iconSize{96, 96};
constexpr double iconRadius = 22;
constexpr QSizeF pillSize{300, 56};
constexpr double pillRadius = 22;
// The pill is 56 high, so this leaves 12 points above and below it for the shadow the card paints
// around the pill.
constexpr int cardHeight = 80;
constexpr double chipHeight = 28;
constexpr double chipInset = 12;
constexpr double chipSpacing = 6;
constexpr double contentShift = 4; // the card's parts rise from 4 points below

// The application's own icon on a rounded tile, outlined faintly.
class IconTile final : public QWidget {
public:
    explicit IconTile(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(iconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r(rect());
        // An application without an icon shows an empty image.
        const QIcon icon = QGuiApplication::windowIcon();
        // The pixmap is asked for at the widget's device pixel ratio so that it stays sharp on
        // scaled displays. The outline goes on last, without a fill, so it lies over the icon and
        // does not cover it.
        if (!icon.isNull())
            p.drawPixmap(r.toRect(), icon.pixmap(iconSize, devicePixelRatioF()));
        shapes::fillAndBorder(p, r, iconRadius, Qt::NoBrush, palette::white(0.04), 0.5);
    }
};

QString tagLineText()
{
    // Both words go into one arg() call, which fills the placeholders in a single pass, so a
    // percent sign in the first word cannot be taken for the second placeholder.
    return QStringLiteral("Voice shortcuts for your %1.\n%2")
        .arg(hostWord(HostWord::computer), hostWord(HostWord::wakeWordLine));
}

} // namespace

WelcomePage::WelcomePage(OnboardingFlow& flow, const QList<DemoItem>& items,
    const std::function<QWidget*(QWidget*)>& makeDemo, QWidget* parent)
    : QWidget(parent)
    , m_flow(flow)
    , m_items(items)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(gap(18, this));
    m_icon = new IconTile(this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(gap(16, this));
    auto* title = new PMText(
        QStringLiteral("Welcome to Parlomatic"), typeface(28, QFont::Bold, true), Theme::textPrimary, this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(gap(6, this));
    auto* slogan = new onboarding::GradientText(
        QStringLiteral("Say it. Done."), typeface(17, QFont::DemiBold, true),
        [](const QRectF& bounds) { return QBrush(Theme::gradient(bounds)); }, this);
    column->addWidget(slogan, 0, Qt::AlignHCenter);
    column->addWidget(gap(10, this));
    m_tagLine = onboarding::centredLines(tagLineText(), this);
    column->addWidget(m_tagLine, 0, Qt::AlignHCenter);
    m_notice = onboarding::centredLines(QString(), this);
    m_notice->setColor(Theme::amber);
    m_notice->setContentsMargins(24, 0, 24, 0);
    // Starts hidden, with the tag line showing, the same state that setNotice() gives for an empty
    // text.
    m_notice->hide();
    column->addWidget(m_notice);
    column->addWidget(gap(24, this));

    // An empty factory and a factory that returns null both end in the built-in DemoCard, so
    // m_card is never null after this. The fixed height below applies to a supplied widget too.
    m_card = makeDemo ? makeDemo(this) : nullptr;
    if (!m_card)
        m_card = new DemoCard(this);
    m_card->setFixedHeight(cardHeight);
    column->addWidget(m_card);
    column->addWidget(gap(22, this));

    auto* chipsBox = new QWidget(this);
    auto* chips = new ChipFlowLayout(8, 8, chipsBox);
    chips->setContentsMargins(24, 0, 24, 0);
    for (const DemoItem& item : m_items) {
        auto* chip = new DemoChip(item, chipsBox);
        chips->addWidget(chip);
        m_chips.push_back(chip);
    }
    column->addWidget(chipsBox);
    column->addStretch(1);
    // Runs last because it needs the card and all the chips to exist.
    refresh();
}

void WelcomePage::setNotice(const QString& text)
{
    // In the tag line's place: the page has no room for both.
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
    m_tagLine->setVisible(text.isEmpty());
}

DemoItem WelcomePage::currentItem() const
{
    if (m_items.isEmpty())
        return {};
    // The index wraps, so with six items an index of 7 gives item 1. The empty check above must
    // stay first, since the remainder by a size of zero is undefined.
    return m_items[m_flow.demoIndex() % int(m_items.size())];
}

void WelcomePage::refresh()
{
    // The cast gives null for a host's own widget, which is then skipped. Any stage other than 0
    // counts as fired.
    if (auto* card = qobject_cast<DemoCard*>(m_card))
        card->setItem(currentItem(), m_flow.demoStage() != 0);
    // With no items the index is -1, which matches no chip. Chips were added in item order, so a
    // chip's position is its item's index.
    const int current = m_items.isEmpty() ? -1 : m_flow.demoIndex() % int(m_items.size());
    for (int i = 0; i < m_chips.size(); ++i)
        static_cast<DemoChip*>(m_chips[i])->setHighlighted(i == current);
}

void WelcomePage::paintEvent(QPaintEvent*)
{
    // The icon's shadow, under the tile and outside its bounds.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(m_icon->geometry());
    // A child widget's painting is clipped to its own rectangle, so the page paints the shadow. It
    // paints before its children, and the tile then covers the middle.
    shapes::paintShadow(p, shapes::continuousRoundedRect(tile, iconRadius), palette::black(0.45), 16, {0, 8});
}

DemoCard::DemoCard(QWidget* parent) : QWidget(parent), m_stage(curves::easeInOut(0.22))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    a11y::setRole(this, QAccessible::StaticText);
    m_bars = new SiriEqualizer(this);
    m_bars->setAmplitude(0.22f);
    m_bars->setBarCount(5);
    m_bars->resize(30, 20);
    // The bars come and go as a plain fade.
    m_barsFade = new QGraphicsOpacityEffect(m_bars);
    m_bars->setGraphicsEffect(m_barsFade);
    m_stage.setOnFrame([this] {
        // Called directly to place and fade the bars for the new stage. resizeEvent() ignores its
        // argument, and must go on doing so while null is passed here and in setItem().
        resizeEvent(nullptr);
        update();
    });
}

void DemoCard::setItem(const DemoItem& item, bool fired)
{
    // Compared before the members are overwritten. A repeated call with the same phrase and state
    // sets no new target.
    const bool changed = item.phrase != m_item.phrase || fired != m_fired;
    m_item = item;
    m_fired = fired;
    // Read as one line: the phrase, then what it does.
    setAccessibleName(QStringLiteral("%1 — %2").arg(item.phrase, item.label));
    if (changed)
        m_stage.setTarget(fired ? 1.0 : 0.0);
    // The bars' position depends on the phrase's width, so a new phrase moves them even when the
    // card keeps its size.
    resizeEvent(nullptr);
    update();
}

QRectF DemoCard::pillRect() const
{
    return {(width() - pillSize.width()) / 2, (height() - pillSize.height()) / 2, pillSize.width(), pillSize.height()};
}

void DemoCard::resizeEvent(QResizeEvent*)
{
    // Bars, 10 points, then the phrase; the pair centred in the pill.
    const QFontMetricsF metrics(Theme::hudFont());
    const double textWidth = metrics.horizontalAdvance(m_item.phrase);
    const double total = 30 + 10 + textWidth;
    const QRectF pill = pillRect();
    const double listening = 1 - std::clamp(m_stage.value(), 0.0, 1.0);
    // With the pill's centre at x = 200 and a phrase 100 wide, the total is 140 and the bars start
    // at 130. The 10 taken from y is half their height.
    m_bars->move(int(pill.center().x() - total / 2), int(pill.center().y() - 10));
    m_barsFade->setOpacity(listening);
    m_bars->setVisible(listening > 0);
}

// isVisible() is also false while a parent is hidden, so the answer is 0 then, whatever the fade
// holds.
double DemoCard::barsOpacity() const { return m_bars->isVisible() ? m_barsFade->opacity() : 0.0; }

void DemoCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    const QPainterPath shape = shapes::continuousRoundedRect(pill, pillRadius);
    shapes::paintShadow(p, shape, palette::black(0.40), 8, {0, 3});
    p.fillPath(shape, Theme::background);

    const double fired = std::clamp(m_stage.value(), 0.0, 1.0);
    const QFont text = Theme::hudFont();
    const QFontMetricsF metrics(text);
    p.setFont(text);
    if (fired < 1.0) {
        // The phrase beside the bars, rising into place as it fades in.
        const double textWidth = metrics.horizontalAdvance(m_item.phrase);
        // The same sum as in resizeEvent(), plus 40 for the bars and the space after them; change
        // the two together or phrase and bars drift apart.
        const double x = pill.center().x() - (30 + 10 + textWidth) / 2 + 40;
        p.setOpacity(1 - fired);
        p.setPen(Theme::textPrimary);
        p.drawText(QRectF(x, pill.top() + fired * contentShift, textWidth + 2, pill.height()),
            Qt::AlignLeft | Qt::AlignVCenter, m_item.phrase);
    }
    // Between the ends both parts are drawn as a cross-fade: at 0.5 each has half opacity and sits
    // 2 points low, and the checkmark is at scale 0.8.
    if (fired > 0.0) {
        // The checkmark grows from 60 %; the label (text, then its symbol) rises.
        const double labelWidth = metrics.horizontalAdvance(m_item.label);
        const double symbolSide = symbols::boxSide(13);
        const double checkSide = symbols::boxSide(14);
        const double total = checkSide + 10 + symbolSide + 4 + labelWidth;
        double x = pill.center().x() - total / 2;
        p.setOpacity(fired);
        const double scale = 0.6 + 0.4 * fired;
        const QRectF check(x, pill.center().y() - checkSide / 2, checkSide, checkSide);
        p.save();
        // Moves the origin to the checkmark's centre and back, so that it grows in place instead
        // of away from the widget's corner.
        p.translate(check.center());
        p.scale(scale, scale);
        p.translate(-check.center());
        symbols::paint(p, QStringLiteral("checkmark"), check, 14, QFont::Bold, Theme::green);
        p.restore();
        x += checkSide + 10;
        const double rise = (1 - fired) * contentShift;
        symbols::paint(p, m_item.symbol, QRectF(x, pill.center().y() - symbolSide / 2 + rise, symbolSide, symbolSide),
            13, QFont::DemiBold, Theme::textPrimary);
        x += symbolSide + 4;
        p.setPen(Theme::textPrimary);
        p.drawText(QRectF(x, pill.top() + rise, labelWidth + 2, pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
            m_item.label);
    }
}

namespace {
QString chipText(const DemoItem& item);
} // namespace

DemoChip::DemoChip(const DemoItem& item, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
    , m_glow(curves::easeInOut(0.25))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    a11y::setRole(this, QAccessible::StaticText);
    setAccessibleName(chipText(m_item));
    m_glow.setOnFrame([this] { update(); });
}

void DemoChip::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    // Only the border fades; the ink follows m_highlighted at once, hence the update() below.
    m_glow.setTarget(highlighted ? 1.0 : 0.0);
    update();
}

namespace {
QString chipText(const DemoItem& item) { return QStringLiteral("“%1”").arg(item.phrase); }
} // namespace

QSize DemoChip::sizeHint() const
{
    // Never cut short: the chip is as wide as its text.
    const QFontMetricsF metrics(typeface(12, QFont::Medium, true));
    // Must match the insets, symbol size and font in paintEvent(). With a symbol box of 14 and
    // text 80.3 wide the sum is 124.3, rounded up to 125 so the fraction is not lost.
    const double width
        = chipInset * 2 + symbols::boxSide(11) + chipSpacing + metrics.horizontalAdvance(chipText(m_item));
    return QSizeF(std::ceil(width), chipHeight).toSize();
}

void DemoChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double glow = std::clamp(m_glow.value(), 0.0, 1.0);
    p.fillPath(shapes::capsule(r), Theme::fill);
    // The border inside the capsule: the hairline, or the gradient when highlighted.
    if (glow < 1.0) {
        p.setOpacity(1 - glow);
        shapes::fillAndBorderCapsule(p, r, Qt::NoBrush, Theme::hairline, 0.75);
    }
    if (glow > 0.0) {
        p.setOpacity(glow);
        // Inset by half the 1.2 pen width, so the stroke stays inside the widget.
        const QRectF inner = r.adjusted(0.6, 0.6, -0.6, -0.6);
        p.setPen(QPen(QBrush(Theme::gradient(r)), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shapes::capsule(inner));
    }
    // Undoes the border's opacity, or symbol and text would fade along with it in mid-transition.
    p.setOpacity(1);
    const QColor ink = m_highlighted ? Theme::textPrimary : Theme::textSecondary;
    const double side = symbols::boxSide(11);
    double x = chipInset;
    symbols::paint(p, m_item.symbol, QRectF(x, (height() - side) / 2, side, side), 11, QFont::Medium, ink);
    x += side + chipSpacing;
    p.setFont(typeface(12, QFont::Medium, true));
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, chipText(m_item));
}

} // namespace pm
