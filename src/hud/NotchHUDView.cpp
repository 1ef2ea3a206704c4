#include "hud/NotchHUDView.h"

#include "design/Accessibility.h"
#include "design/Theme.h"
#include "hud/MatchingDots.h"
#include "hud/SiriEqualizer.h"

#include <QPainter>

namespace pm {

namespace {

constexpr double rowFadeSeconds = 0.18;
constexpr double rowFadeInDelay = 0.08;

} // namespace

NotchHUDView::NotchHUDView(HUDStateHolder& state, AnimationClock* clock, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_clock(clock ? *clock : AnimationClock::defaultClock())
    , m_open(Theme::notchSpring, 0, &m_clock)
    , m_rowOpacity(curves::easeOut(rowFadeSeconds), 0, &m_clock)
    , m_stageProgress(Theme::notchCurve, 1, &m_clock)
    , m_shownStage(state.stage())
    , m_ticker(m_clock, matching_dots::framesPerSecond, [this] { changed(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The panel's words are its text; a result or an error is read out.
    a11y::install();
    a11y::setRole(this, QAccessible::StaticText);
    setAccessibleName(m_shownStage.isActive() ? m_shownStage.text() : QString());
    const auto repaint = [this] { changed(); };
    // The cut follows the opening itself: a window cut to nothing is not
    // drawn, so the next cut cannot wait for a paint.
    m_open.setOnFrame([this] {
        if (m_shapesWindow)
            shapeWindow();
        changed();
    });
    m_rowOpacity.setOnFrame(repaint);
    m_stageProgress.setOnFrame(repaint);
    connect(&m_state, &HUDStateHolder::stageChanged, this, &NotchHUDView::stageChanged);
    connect(&m_state, &HUDStateHolder::displayedTextChanged, this, [this] { changed(); });
    connect(&m_state, &HUDStateHolder::amplitudeChanged, this, [this] {
        updateTicker();
        changed();
    });
    if (m_shownStage.isActive()) {
        m_open.jumpTo(1);
        m_rowOpacity.jumpTo(1);
    }
}

NotchHUDView::~NotchHUDView() = default;

void NotchHUDView::setLayout(const HUDLayout& layout)
{
    m_layout = layout;
    changed();
}

void NotchHUDView::stageChanged(const HUDStage& stage)
{
    const bool wasActive = m_shownStage.isActive();
    if (stage.key() != m_shownStage.key()) {
        m_previousStage = m_shownStage;
        m_stageProgress.jumpTo(0);
        m_stageProgress.setTarget(1);
    }
    const bool newResult = stage.key() != m_shownStage.key()
        && (stage.kind() == HUDStageKind::success || stage.kind() == HUDStageKind::failure);
    m_shownStage = stage;
    setAccessibleName(stage.isActive() ? stage.text() : QString());
    if (newResult)
        a11y::announce(this);
    if (stage.isActive() != wasActive || m_open.target() != (stage.isActive() ? 1 : 0)) {
        m_open.setTarget(stage.isActive() ? 1 : 0);
        // On opening the row fades in just after the pill starts to drop; on closing it goes at once.
        m_rowOpacity.setTarget(stage.isActive() ? 1 : 0, stage.isActive() ? rowFadeInDelay : 0);
    }
    updateTicker();
    changed();
}

void NotchHUDView::updateTicker()
{
    const HUDStageKind kind = m_shownStage.kind();
    const bool dots = kind == HUDStageKind::matching;
    const bool bars = kind == HUDStageKind::listening && equalizer::animates(m_state.amplitude());
    m_ticker.setMaxRate(dots ? matching_dots::framesPerSecond : equalizer::framesPerSecond);
    m_ticker.setRunning(dots || bars);
}

HUDScene NotchHUDView::scene() const
{
    HUDScene s;
    s.panelSize = size();
    s.bodyCornerRadius = m_layout.bodyCornerRadius;
    s.stage = m_shownStage;
    s.displayedText = m_state.displayedText();
    s.amplitude = m_state.amplitude();
    s.time = m_clock.now();
    s.openScale = m_open.value();
    s.rowOpacity = m_rowOpacity.value();
    s.previousStage = m_previousStage;
    s.stageProgress = m_stageProgress.value();
    return s;
}

void NotchHUDView::setShapesWindow(bool shapes)
{
    if (shapes == m_shapesWindow)
        return;
    m_shapesWindow = shapes;
    m_windowShape = QRegion();
    if (shapes)
        shapeWindow(); // before the window is shown
    else
        window()->clearMask();
    changed();
}

void NotchHUDView::shapeWindow()
{
    const QPoint at = mapTo(window(), QPoint(0, 0));
    const QPainterPath outline = hudOutline(scene()).translated(at);
    // What the pill covers of the view (the spring overshoots its height).
    QRegion shape = QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill) & QRect(at, size());
    // Closed or just opening, the pill covers nothing: an empty mask would
    // be no mask at all, the whole window, and a line kept instead shows as
    // a dark line until the window goes. A pixel outside the window shows
    // nothing.
    if (shape.isEmpty())
        shape = QRegion(at.x() - 1, at.y() - 1, 1, 1);
    if (shape != m_windowShape) {
        m_windowShape = shape;
        window()->setMask(shape);
    }
}

void NotchHUDView::changed()
{
    update();
    emit frameChanged();
}

void NotchHUDView::paintEvent(QPaintEvent*)
{
    if (m_shapesWindow)
        shapeWindow();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    paintHUD(painter, scene());
}

} // namespace pm
