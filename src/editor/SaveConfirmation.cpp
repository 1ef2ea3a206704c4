/*
 * Plays two screens in turn: rings and a check mark painted by this widget, then a child
 * PhraseDemo that fades in over them. reveal() puts the animators back to hidden, starts the
 * springs one after another and schedules showDemo(), which sends the springs back and starts the
 * crossfade. The crossfade value joins the screens: it is the demo's opacity, and one minus it is
 * the opacity of everything painted here. Animator frames only ask for a repaint, and paintEvent()
 * reads the values as they stand.
 */
#include "editor/SaveConfirmation.h"

#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/PhraseDemo.h"
#include "platform/HostWords.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pm {

namespace {

constexpr double inset = 40;
constexpr double badgeHeight = 200;
constexpr double columnSpacing = 18;
constexpr double titleSpacing = 6;
constexpr double hiddenScale = 0.1;

// Rings 0, 1 and 2 get 0.6, 0.7 and 0.8 as the first value and share 0.6 as the second.
SpringSpec ringSpring(int i) { return {0.6 + 0.1 * i, 0.6}; }
constexpr SpringSpec checkSpring{0.5, 0.6};
constexpr std::chrono::milliseconds checkDelay{150};
constexpr std::chrono::milliseconds ringDelayStep{80};

QFont titleFont() { return fonts::font(28, QFont::Bold, FontDesign::rounded); }
QFont subtitleFont() { return fonts::font(14); }

// Where a ring or the mark stands: from hidden (0.1) to shown (1).
double shown(double scale) { return std::clamp((scale - hiddenScale) / (1 - hiddenScale), 0.0, 1.0); }

} // namespace

QString SaveConfirmation::subtitleText()
{
    return QStringLiteral("Your phrase is live. Speak it anywhere on your %1.").arg(hostWord(HostWord::computer));
}

// The scheduler and the clock are held by reference and must outlive the widget; without a clock
// the default one is used. m_clock is declared before the animators in the class, so it is bound
// by the time they take its address.
SaveConfirmation::SaveConfirmation(QString trigger, std::vector<ActionFormState> steps, Scheduler& scheduler,
    QWidget* parent, AnimationClock* clock, const ApplicationCatalog* applications)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_clock(clock ? *clock : AnimationClock::defaultClock())
    , m_rings{SpringAnimator(ringSpring(0), hiddenScale, &m_clock),
          SpringAnimator(ringSpring(1), hiddenScale, &m_clock), SpringAnimator(ringSpring(2), hiddenScale, &m_clock)}
    , m_check(checkSpring, hiddenScale, &m_clock)
    , m_crossfade(curves::easeInOut(0.35), 0, &m_clock)
    , m_demo(new PhraseDemo(std::move(trigger), std::move(steps), scheduler, this, &m_clock, applications))
{
    for (SpringAnimator& ring : m_rings)
        ring.setOnFrame([this] { update(); });
    m_check.setOnFrame([this] { update(); });
    // setGraphicsEffect() gives the effect to the demo, and the frame callback below keeps a plain
    // pointer to it. Setting another effect on the demo would delete this one and leave that
    // pointer dangling.
    auto* fade = new QGraphicsOpacityEffect(m_demo);
    fade->setOpacity(0);
    m_demo->setGraphicsEffect(fade);
    m_crossfade.setOnFrame([this, fade] {
        fade->setOpacity(std::clamp(m_crossfade.value(), 0.0, 1.0));
        update();
    });
    m_demo->hide();
    // Its painted words, for a screen reader.
    a11y::setRole(this, QAccessible::Grouping);
    setAccessibleName(titleText + QLatin1Char(' ') + subtitleText());
    connect(m_demo, &PhraseDemo::closeRequested, this, &SaveConfirmation::closeRequested);
}

// The pending callbacks use this widget or one of its animators, so none may run once it is gone.
SaveConfirmation::~SaveConfirmation()
{
    m_toDemo.cancel();
    for (TimerHandle& t : m_delayed)
        t.cancel();
}

// at() throws for a ring outside 0 to 2; a negative number becomes a huge index and is caught as
// well.
double SaveConfirmation::ringScale(int ring) const { return m_rings.at(std::size_t(ring)).value(); }

// Can be called again at any time to start over. The jumps to hidden come before
// setReadyTargets(), because that call gives the first ring its new target at once.
void SaveConfirmation::reveal()
{
    m_toDemo.cancel();
    m_screen = Screen::ready;
    m_crossfade.jumpTo(0);
    m_demo->hide();
    for (SpringAnimator& ring : m_rings)
        ring.jumpTo(hiddenScale);
    m_check.jumpTo(hiddenScale);
    setReadyTargets(true);
    m_toDemo = m_scheduler.after(demoDelay, [this] { showDemo(); });
    update();
}

// Sends the rings off after 0, 80 and 160 ms and the mark after 150 ms, with the same stagger for
// showing and hiding. Starts still pending from an earlier call are cancelled first, or a late one
// could overwrite the new target.
void SaveConfirmation::setReadyTargets(bool ready)
{
    const double target = ready ? 1.0 : hiddenScale;
    for (TimerHandle& t : m_delayed)
        t.cancel();
    m_delayed.clear();
    auto later = [this](std::chrono::milliseconds delay, SpringAnimator& animator, double value) {
        if (delay.count() == 0) {
            animator.setTarget(value);
            return;
        }
        // The callback refers to the animator itself, a member of this widget, so its handle is
        // kept in m_delayed for cancelling.
        m_delayed.push_back(m_scheduler.after(delay, [&animator, value] { animator.setTarget(value); }));
    };
    for (int i = 0; i < int(m_rings.size()); ++i)
        later(i * ringDelayStep, m_rings[std::size_t(i)], target);
    later(checkDelay, m_check, target);
}

// screen() reports the demo from here on, although the check mark is still fading out. The demo
// gets its size and is shown before it starts.
void SaveConfirmation::showDemo()
{
    m_screen = Screen::demo;
    setReadyTargets(false);
    m_demo->setGeometry(rect());
    m_demo->show();
    m_crossfade.setTarget(1);
    m_demo->start();
    update();
}

// The demo is in no layout, so its size has to follow the widget's by hand.
void SaveConfirmation::resizeEvent(QResizeEvent* /*event*/) { m_demo->setGeometry(rect()); }

void SaveConfirmation::paintEvent(QPaintEvent* /*event*/)
{
    const double visible = 1 - std::clamp(m_crossfade.value(), 0.0, 1.0);
    if (visible <= 0.001)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(visible);

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const double textHeight = titleMetrics.height() + titleSpacing + subtitleMetrics.height();
    const double columnHeight = badgeHeight + columnSpacing + textHeight;
    // Centres the column but never starts it above the inset. In a height of 720, a text height of
    // 62 makes the column 280 and the top 220; in a very short widget the column runs off the
    // bottom instead of the top.
    const double top = std::max(inset, (height() - columnHeight) / 2);
    const QPointF centre(width() / 2.0, top + badgeHeight / 2);

    // Back to front: the rings, the soft disc, the green disc, the mark.
    for (int i = 0; i < int(m_rings.size()); ++i) {
        const double scale = m_rings[std::size_t(i)].value();
        // Full opacities are 0.5, 0.35 and 0.2, and full radii 60, 75 and 90. At scale 0.55,
        // shown() gives 0.5, so ring 0 has opacity 0.25 and radius 33.
        const double opacity = (0.5 - 0.15 * i) * shown(scale);
        const double radius = (120 + 30 * i) / 2.0 * scale;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::withAlpha(PMTheme::green, opacity), 2));
        // The pen is 2 wide and centred on the outline, so taking 1 off keeps the stroke within
        // the radius.
        p.drawEllipse(centre, radius - 1, radius - 1);
    }
    // Both discs have fixed sizes: the springs move only the rings and the mark, and the discs
    // just fade with the crossfade.
    p.setPen(Qt::NoPen);
    p.setBrush(palette::withAlpha(PMTheme::green, 0.2));
    p.drawEllipse(centre, 56, 56);
    const QRectF disc(centre.x() - 48, centre.y() - 48, 96, 96);
    QPainterPath discPath;
    discPath.addEllipse(disc);
    shapes::paintShadow(p, discPath, palette::withAlpha(PMTheme::green, 0.5), 20, {0, 0});
    p.setBrush(palette::linearGradient(disc, PMTheme::green, palette::withAlpha(PMTheme::green, 0.7),
        palette::GradientDirection::topLeadingToBottomTrailing));
    p.drawPath(discPath);
    {
        const double scale = m_check.value();
        p.save();
        // Moving the origin to the centre first makes the mark grow from its middle. The scale is
        // not clamped, so a spring going past 1 enlarges the mark for a moment.
        p.translate(centre);
        p.scale(scale, scale);
        const double side = symbols::boxSide(44);
        symbols::paint(
            p, QStringLiteral("checkmark"), QRectF(-side / 2, -side / 2, side, side), 44, QFont::Bold, Qt::white);
        p.restore();
    }

    // The title, filled top to bottom from the text colour to the secondary one.
    const double titleTop = top + badgeHeight + columnSpacing;
    // As a path, the title can be filled with a gradient. It is centred by its drawn bounds, and
    // since addText() puts the baseline at 0, adding the ascent places the top of the line at
    // titleTop.
    QPainterPath title;
    title.addText(0, 0, titleFont(), titleText);
    const QRectF titleBounds = title.boundingRect();
    title.translate(width() / 2.0 - titleBounds.center().x(), titleTop + titleMetrics.ascent());
    QLinearGradient fill(0, titleTop, 0, titleTop + titleMetrics.height());
    fill.setColorAt(0, PMTheme::textPrimary);
    fill.setColorAt(1, PMTheme::textSecondary);
    p.setBrush(fill);
    p.drawPath(title);

    p.setPen(PMTheme::textSecondary);
    p.setFont(subtitleFont());
    p.drawText(
        QRectF(inset, titleTop + titleMetrics.height() + titleSpacing, width() - 2 * inset, subtitleMetrics.height()),
        Qt::AlignHCenter | Qt::AlignVCenter, subtitleText());
}

} // namespace pm
