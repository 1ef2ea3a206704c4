/*
 * Draws the sidebar's listening card and turns its button and shortcuts into calls on
 * ListeningControl. The control holds the state: a click only toggles it, and its
 * isListeningChanged signal then moves the spring and refreshes the words. The panel, the status
 * colour and the button all follow that one spring, through paintLook on its frames. Sound levels
 * take a separate path, through a throttle that runs while the card is shown, into onLevel and on
 * to the equalizer.
 */
#include "settings/ListeningHeroCard.h"

#include "app/ListeningControl.h"
#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "hud/LevelSource.h"
#include "hud/SiriEqualizer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

constexpr SpringSpec lookSpring{0.3, 0.85};
// Room around the button's shape for its shadow.
constexpr int shadowSide = 8;
constexpr int shadowTop = 2;
constexpr int shadowBottom = 10;

// Blends each channel linearly, alpha included. Clamping t keeps an overshooting spring from
// pushing a channel out of range. Red 0.2 to 0.6 at t = 0.25 gives 0.3.
QColor mix(const QColor& from, const QColor& to, double t)
{
    const double u = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * u),
        float(from.greenF() + (to.greenF() - from.greenF()) * u), float(from.blueF() + (to.blueF() - from.blueF()) * u),
        float(from.alphaF() + (to.alphaF() - from.alphaF()) * u));
}

// The status panel's rounded background; its look follows the card's spring.
class StatusPanel final : public QWidget {
public:
    // Holds a reference to the card's spring, not a copy, so an update() is enough to draw its
    // present value.
    StatusPanel(const SpringAnimator& look, QWidget* parent) : QWidget(parent), m_look(look) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double t = std::clamp(m_look.value(), 0.0, 1.0);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        QLinearGradient fill(r.topLeft(), r.bottomRight());
        fill.setColorAt(0, mix(PMTheme::field, palette::withAlpha(PMTheme::accent, 0.25), t));
        fill.setColorAt(1, mix(PMTheme::panel, palette::withAlpha(PMTheme::accent, 0.05), t));
        shapes::fillAndBorder(
            painter, r, 14, fill, mix(PMTheme::hairline, palette::withAlpha(PMTheme::accent, 0.40), t), 1);
    }

private:
    const SpringAnimator& m_look;
};

} // namespace

ListeningToggleButton::ListeningToggleButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not focus it, so clicking leaves the keyboard focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ListeningToggleButton::setProgress(double listening)
{
    m_progress = listening;
    update();
}

// Chosen from the word that the card's refresh() sets, so the two cannot disagree. Any text but
// exactly "Stop" gives the microphone; a reworded or translated button needs this comparison
// changed too.
QString ListeningToggleButton::symbol() const
{
    return text() == QStringLiteral("Stop") ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill");
}

// The taller of word and symbol plus 20 px of padding, rounded up, plus the shadow's room. A word
// 18 px high beside a 16 px symbol gives 38 + 2 + 10 = 50.
QSize ListeningToggleButton::sizeHint() const
{
    const QFontMetricsF word(fonts::font(13, QFont::DemiBold));
    const double h = std::max(word.height(), symbols::boxSide(11)) + 20;
    return {200, int(std::ceil(h)) + shadowTop + shadowBottom};
}

void ListeningToggleButton::paintEvent(QPaintEvent*)
{
    const double t = std::clamp(m_progress, 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shape stays clear of the widget's edges because the shadow drawn around it would be
    // clipped there.
    const QRectF shape = QRectF(rect()).adjusted(shadowSide, shadowTop, -shadowSide, -shadowBottom);
    const QPainterPath path = shapes::continuousRoundedRect(shape, 10);

    // The start look: accent gradient with the accent shadow; the stop look:
    // raised with a hairline border. The spring blends one into the other.
    shapes::paintShadow(painter, path, palette::withAlpha(PMTheme::accent, 0.35 * (1 - t)), 8, {0, 2});
    // At either end only one look is drawn. In between both are laid over each other: at t = 0.25
    // the gradient has opacity 0.75 and the raised look 0.25.
    if (t < 1) {
        painter.setOpacity(1 - t);
        painter.fillPath(path, PMTheme::accentGradient(shape));
    }
    if (t > 0) {
        painter.setOpacity(t);
        shapes::fillAndBorder(painter, shape, 10, PMTheme::raised, PMTheme::hairline, 1);
    }
    // The painter still has the opacity of the last look drawn. Without this reset the symbol and
    // word would fade in the middle of the animation.
    painter.setOpacity(isDown() ? 0.85 : 1.0);

    const QFont wordFont = fonts::font(13, QFont::DemiBold);
    const QFontMetricsF metrics(wordFont);
    const double symbolSide = symbols::boxSide(11);
    // Symbol, gap and word are centred as one group: a 16 px symbol and a 30 px word make 52 px,
    // so drawing starts 26 px left of the centre.
    const double width = symbolSide + 6 + metrics.horizontalAdvance(text());
    const double x = shape.center().x() - width / 2;
    symbols::paint(painter, symbol(), QRectF(x, shape.center().y() - symbolSide / 2, symbolSide, symbolSide), 11,
        QFont::Bold, Qt::white);
    painter.setFont(wordFont);
    painter.setPen(Qt::white);
    painter.drawText(
        QRectF(x + symbolSide + 6, shape.top(), width, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// The spring starts at the end that matches the present state, so a card made while listening
// appears in the stop look without animating. The order of the members matters: the panel takes a
// reference to m_look, and the labels and equalizer take the panel as parent.
ListeningHeroCard::ListeningHeroCard(ListeningControl& listening, LevelSource* levels, Clock& clock,
    Scheduler& scheduler, QWidget* parent, AnimationClock* animationClock)
    : QWidget(parent)
    , m_listening(listening)
    , m_levels(levels)
    , m_throttle(
          clock, scheduler, [this](float level) { onLevel(level); }, levelInterval)
    , m_look(lookSpring, listening.isListening() ? 1.0 : 0.0, animationClock)
    , m_panel(new StatusPanel(m_look, this))
    , m_status(new PMText({}, fonts::font(10, QFont::DemiBold), PMTheme::textTertiary, m_panel))
    , m_equalizer(new SiriEqualizer(m_panel, animationClock))
    , m_hint(new PMText({}, fonts::font(11), PMTheme::textSecondary, m_panel))
    , m_button(new ListeningToggleButton(this))
    , m_startKey(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")), this))
    , m_stopKey(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this))
{
    QFont caps = fonts::font(10, QFont::DemiBold);
    caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_status->setTextFont(caps);
    m_status->setAlignment(Qt::AlignCenter);
    m_hint->setAlignment(Qt::AlignCenter);
    m_equalizer->setFixedSize(120, 30);
    m_equalizer->setBarCount(5);

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(m_status, 0, Qt::AlignHCenter);
    column->addWidget(m_equalizer, 0, Qt::AlignHCenter);
    column->addWidget(m_hint, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_panel->setFixedHeight(panelHeight);

    // The panel sits inside the button's shadow room, so both line up.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The button's shape begins shadowTop below its widget's edge, so 12 px of spacing shows as a
    // gap of 14.
    layout->setSpacing(14 - shadowTop);
    auto* panelRow = new QHBoxLayout;
    panelRow->setContentsMargins(shadowSide, 0, shadowSide, 0);
    panelRow->addWidget(m_panel);
    layout->addLayout(panelRow);
    layout->addWidget(m_button);

    connect(m_button, &QAbstractButton::clicked, &m_listening, &ListeningControl::toggleListening);
    m_startKey->setContext(Qt::WindowShortcut);
    m_stopKey->setContext(Qt::WindowShortcut);
    // The control is switched by a toggle, so each key checks the state first. Otherwise the start
    // key would stop listening that is already on.
    connect(m_startKey, &QShortcut::activated, this, [this] {
        if (!m_listening.isListening())
            m_listening.toggleListening();
    });
    connect(m_stopKey, &QShortcut::activated, this, [this] {
        if (m_listening.isListening())
            m_listening.toggleListening();
    });
    connect(&m_listening, &ListeningControl::isListeningChanged, this, [this](bool on) {
        m_look.setTarget(on ? 1.0 : 0.0);
        refresh();
    });
    // A problem changes the hint but not whether listening is on, so the spring keeps its target.
    connect(&m_listening, &ListeningControl::problemChanged, this, &ListeningHeroCard::refresh);
    // Set once the widgets exist, since paintLook touches them. The refresh after it gives the
    // labels and the button their first words.
    m_look.setOnFrame([this] { paintLook(); });
    refresh();
}

ListeningHeroCard::~ListeningHeroCard() = default;

// Compares with the last kept level, not the last incoming one, so a slow drift still gets
// through: from 0.50, a level of 0.506 is ignored and 0.512 is taken. A level that is not finite
// leaves the kept one as it was.
float ListeningHeroCard::nextAmplitude(float kept, float incoming, bool listening)
{
    const float target = listening ? incoming : 0.0F;
    if (!std::isfinite(target))
        return kept;
    return std::fabs(target - kept) > levelThreshold ? target : kept;
}

QString ListeningHeroCard::statusText() const
{
    return m_listening.isListening() ? QStringLiteral("LISTENING") : QStringLiteral("PAUSED");
}

QString ListeningHeroCard::hintText() const
{
    // What stops or weakens listening, in a few words; the whole in the tip.
    if (const ListeningProblem problem = m_listening.problem(); !problem.isEmpty())
        return problem.title;
    return m_listening.isListening() ? QStringLiteral("Say a phrase") : QStringLiteral("Start to begin");
}

// Sets everything from the control's present state rather than from a signal's argument, so it may
// be called at any time and repeatedly.
void ListeningHeroCard::refresh()
{
    const bool on = m_listening.isListening();
    m_status->setText(statusText());
    m_hint->setText(hintText());
    const ListeningProblem problem = m_listening.problem();
    m_hint->setColor(problem.isEmpty() ? PMTheme::textSecondary : PMTheme::yellow);
    m_hint->setToolTip(problem.detail);
    m_hint->setAccessibleDescription(problem.detail);
    m_hint->setAnnounced(!problem.isEmpty());
    m_button->setText(on ? QStringLiteral("Stop") : QStringLiteral("Start"));
    m_button->setAccessibleName(on ? QStringLiteral("Stop") : QStringLiteral("Start"));
    m_button->setToolTip(
        on ? QStringLiteral("Stop listening (Ctrl+Shift+S)") : QStringLiteral("Start listening (Ctrl+Shift+L)"));
    m_equalizer->setAmplitude(on ? m_amplitude : 0.0F);
    paintLook();
}

void ListeningHeroCard::paintLook()
{
    const double t = std::clamp(m_look.value(), 0.0, 1.0);
    m_status->setColor(mix(PMTheme::textTertiary, PMTheme::accent, t));
    const bool on = m_listening.isListening();
    // The bars change their fill at once with the state, while the colours mixed with t follow the
    // spring.
    if (on)
        m_equalizer->setFill([](const QRectF& bounds) { return QBrush(PMTheme::accentGradientHorizontal(bounds)); });
    else
        m_equalizer->setFill([](const QRectF&) { return QBrush(PMTheme::textTertiary); });
    m_button->setProgress(t);
    m_panel->update();
}

void ListeningHeroCard::onLevel(float level)
{
    m_amplitude = nextAmplitude(m_amplitude, level, m_listening.isListening());
    // Sends a plain 0 while paused, because nextAmplitude may keep a remainder: a kept 0.005 is
    // too close to 0 to be replaced.
    m_equalizer->setAmplitude(m_listening.isListening() ? m_amplitude : 0.0F);
}

void ListeningHeroCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Guards against subscribing twice when a second show event comes without a hide between.
    if (!m_throttle.isRunning())
        m_throttle.start(m_levels);
}

void ListeningHeroCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_throttle.stop();
}

} // namespace pm
