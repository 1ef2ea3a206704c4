/*
 * Turns triggers, results and notices into stages of the state holder and times how long the
 * surface stays up. Each showing cancels pending closes, lays out the surface for a screen, sets
 * the stage, notes the opening time and raises the surface. Closing takes two timers: the first
 * runs collapse(), which sets the closing stage, and the second takes the surface off the screen
 * and returns the stage to idle.
 */
#include "hud/NotchHUDController.h"

#include "base/Preferences.h"

#include <algorithm>

namespace pm {

using namespace std::chrono_literals;

namespace {

QString describe(const std::optional<QRectF>& r)
{
    if (!r)
        return QStringLiteral("nil");
    return QStringLiteral("(%1, %2, %3, %4)").arg(r->x()).arg(r->y()).arg(r->width()).arg(r->height());
}

} // namespace

NotchHUDController::Services NotchHUDController::systemServices(Preferences& preferences, Keys keys)
{
    // Static because Services keeps only a reference to it, which the controller goes on using
    // after this returns.
    static QtHUDScreenSource qtScreens;
    return Services{SystemClock::instance(), QtScheduler::instance(), preferences, std::move(keys), qtScreens, {}, {}};
}

NotchHUDController::NotchHUDController(Preferences& preferences, Keys keys, QObject* parent)
    : NotchHUDController(systemServices(preferences, std::move(keys)), parent)
{
}

// The order of the members matters: m_state is declared before m_levels and m_surface, which both
// use it, so it is built before them and destroyed after them.
NotchHUDController::NotchHUDController(Services services, QObject* parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
    , m_preferences(services.preferences)
    , m_keys(std::move(services.keys))
    , m_screens(services.screens)
    , m_makeSurface(std::move(services.makeSurface))
    , m_measure(std::move(services.measure))
    , m_state(services.scheduler)
    , m_levels(services.clock, services.scheduler, [this](float level) { m_state.setAmplitude(level); })
{
    // systemServices() leaves both functions empty, so the program's controller gets its panel and
    // font measure here.
    if (!m_makeSurface)
        m_makeSurface = notchHUDPanelFactory();
    if (!m_measure)
        m_measure = hudFontMeasure();
}

// The timers' callbacks capture this, so none may stay pending.
NotchHUDController::~NotchHUDController() { cancelCloses(); }

bool NotchHUDController::hudEnabled() const { return m_keys.enabled.read(m_preferences); }

void NotchHUDController::show(const QString& text, LevelSource* levels)
{
    if (!hudEnabled()) {
        m_log.info(QStringLiteral("HUD show suppressed (showNotchHUD is off)"));
        return;
    }
    // A close left from the previous showing would cut this one short.
    cancelCloses();
    layout(text, HUDStageKind::listening);
    setStage(HUDStage::listening(text));
    m_openedAt = m_clock.monotonicNow();
    m_levels.start(levels);
    bringToFront();
    m_log.info(QStringLiteral("HUD show: text=%1 frame=%2 screen=%3"),
        {priv(text), pub(describe(m_surface ? std::optional(m_surface->targetFrame()) : std::nullopt)),
            pub(m_screen ? m_screen->name : QStringLiteral("nil"))});
}

void NotchHUDController::showMatching(const QString& trigger)
{
    if (!hudEnabled() || stage().isResult())
        return;
    cancelCloses();
    layout(trigger, HUDStageKind::matching);
    setStage(HUDStage::matching(trigger));
    m_openedAt = m_clock.monotonicNow();
    bringToFront();
    // The stage is checked again when the timer fires, because state() lets a caller change it
    // without cancelling the timer.
    m_collapseTimer = m_scheduler.after(matchingDisplay, [this] {
        if (stage().kind() == HUDStageKind::matching)
            collapse();
    });
}

void NotchHUDController::showState(const QString& message) { transientShow(HUDStage::state(message), stateDisplay); }

void NotchHUDController::showHeard(const QString& caption) { transientShow(HUDStage::heard(caption), heardDisplay); }

// Shared path of the state and caption notices. Unlike show() and showMatching(), it does not ask
// hudEnabled(), so notices appear with that preference off too.
void NotchHUDController::transientShow(const HUDStage& next, std::chrono::milliseconds display)
{
    if (stage().isResult())
        return;
    cancelCloses();
    layout(next.text(), next.kind());
    setStage(next);
    m_openedAt = m_clock.monotonicNow();
    bringToFront();
    // With false the display time is used as given: a caption closes after 1000 ms and is not
    // stretched to minVisible.
    scheduleCollapse(display, false);
}

// Errors of other kinds give an empty text.
QString NotchHUDController::failureText(const ActionError& error)
{
    if (error.as<action_errors::AppNotInstalled>())
        return QStringLiteral("App not found");
    if (error.as<action_errors::LaunchTimeout>())
        return QStringLiteral("App didn't launch");
    if (const auto* denied = error.as<action_errors::PostEventDenied>())
        return denied->reason.isEmpty() ? QStringLiteral("Enable in Accessibility") : denied->reason;
    if (const auto* unknown = error.as<action_errors::Unknown>())
        return unknown->message;
    return {};
}

QString NotchHUDController::shownFailure(const QString& text)
{
    // The first line only, and no more than fits: a traceback's first line
    // is what the user can read in passing.
    const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Counts graphemes, so that a cut never splits a combined character. A line of 100 keeps 79
    // and the ellipsis, 80 in all.
    return HUDStateHolder::graphemeCount(line) <= failureCharacters
        ? line
        : HUDStateHolder::firstGraphemes(line, failureCharacters - 1) + QStringLiteral("…");
}

// A success only marks a listening stage, while a failure replaces whatever stage is set. A result
// that is not a success must carry its error, as it is dereferenced here.
void NotchHUDController::showResult(const ActionResult& result)
{
    if (result.isSuccess()) {
        // A success for a trigger no longer shown must not close whatever
        // replaced it.
        if (stage().kind() != HUDStageKind::listening)
            return;
        setStage(HUDStage::success(stage().text()));
    } else {
        // The pill keeps its trigger's size and cuts a long text at its end.
        const QString text = shownFailure(failureText(*result.error));
        setStage(HUDStage::failure(text));
        // At 40 ms each, 10 characters give 400 and are raised to 1000 ms, 50 give 2000 ms, and a
        // full 80 give 3200 ms. Typing time is added on top.
        const std::chrono::milliseconds reading(std::clamp<qint64>(
            readPerCharacter.count() * HUDStateHolder::graphemeCount(text), readMinimum.count(), readMaximum.count()));
        scheduleCollapse(0ms, true, HUDStateHolder::typingTime(text) + reading);
        return;
    }
    scheduleCollapse(0ms, true);
}

// Works from any stage. The surface stays up for closeDuration so that the closing can be seen.
void NotchHUDController::collapse()
{
    cancelCloses();
    setStage(HUDStage::closing());
    // The feed ends here: the next trigger starts from silence, not a stale level.
    m_levels.stop();
    m_state.setAmplitude(0);
    m_closeTimer = m_scheduler.after(closeDuration, [this] {
        // A failure that arrives during the closing sets its stage without cancelling this timer;
        // the check then keeps the surface up for it.
        if (stage().kind() != HUDStageKind::closing)
            return;
        if (m_surface)
            m_surface->orderOut();
        setStage(HUDStage::idle());
    });
}

void NotchHUDController::cancelCloses()
{
    m_collapseTimer.cancel();
    m_closeTimer.cancel();
}

// Replaces a pending collapse, so the latest call decides. With respectMinimumVisible the given
// delay is ignored and worked out from the opening time; readable is a lower limit in both cases.
void NotchHUDController::scheduleCollapse(
    std::chrono::milliseconds delay, bool respectMinimumVisible, std::chrono::milliseconds readable)
{
    m_collapseTimer.cancel();
    if (respectMinimumVisible) {
        const auto shown = m_openedAt
            ? std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.monotonicNow() - *m_openedAt)
            : minVisible;
        // Shown for 300 ms, the pill stays another 1200; shown for 1400 ms, only 100 would be
        // left, so minAfterResult makes it 400. Without an opening time it is also 400.
        delay = std::max(minVisible - shown, minAfterResult);
    }
    delay = std::max(delay, readable);
    m_collapseTimer = m_scheduler.after(delay, [this] { collapse(); });
}

// Returns false when there is no target screen, leaving the surface and m_screen as they were. The
// target preference is read on each call, so a change takes effect at the next layout.
bool NotchHUDController::layout(const QString& text, HUDStageKind kind)
{
    const QList<HUDScreen> screens = m_screens.screens();
    const auto index = hudTargetScreen(screens, m_screens.mainScreen(), m_keys.target.read(m_preferences));
    if (!index)
        return false;
    m_screen = screens[*index];
    const bool compact = kind == HUDStageKind::heard || kind == HUDStageKind::state;
    const HUDLayout next = hudLayout(*m_screen, m_measure(text, compact), hudRowChrome(kind));
    // A new surface takes its place at once; an existing one glides there. If the factory returns
    // null, the next layout tries again.
    if (!m_surface) {
        m_surface = m_makeSurface(m_state, next);
        if (m_surface)
            m_surface->applyLayout(next, false);
    } else {
        m_surface->applyLayout(next, true);
    }
    return true;
}

void NotchHUDController::setStage(const HUDStage& next) { m_state.setStage(next); }

void NotchHUDController::bringToFront()
{
    if (m_surface)
        m_surface->orderFront();
}

} // namespace pm
