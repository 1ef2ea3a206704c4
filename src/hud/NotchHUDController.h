#pragma once

#include "base/Clock.h"
#include "base/Logger.h"
#include "base/PreferenceKey.h"
#include "core/EngineTypes.h"
#include "hud/HUDScreen.h"
#include "hud/HUDStateHolder.h"
#include "hud/HUDSurface.h"
#include "hud/LevelThrottle.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace pm {

// Owns the notch display: which stage shows, for how long, and when the pill
// closes. The coordinator is its only caller, on the main thread:
//   show(trigger, levels)   a fired trigger, with live level bars
//   showResult(result)      success mark or failure text, then closes
//   showMatching(trigger)   a trigger the matcher holds back
//   showState(message)      an engine state or the "Listening" notice, 1.3 s
//   showHeard(caption)      a live caption, 1.0 s
//   collapse()              closes from any stage
// Notices (state, caption, matching) never cover a fired phrase or its
// result; they are dropped, not queued.
class NotchHUDController final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds minVisible{1500};
    static constexpr std::chrono::milliseconds minAfterResult{400};
    static constexpr std::chrono::milliseconds stateDisplay{1300};
    static constexpr std::chrono::milliseconds heardDisplay{1000};
    static constexpr std::chrono::milliseconds matchingDisplay{2500};
    static constexpr std::chrono::milliseconds closeDuration{520};
    // A failure stays until it is typed out and then long enough to read:
    // at least readMinimum, and readPerCharacter for each character, at most
    // readMaximum. Past failureCharacters (more than the pill shows) its
    // text is cut, so that neither typing nor reading counts what is hidden.
    static constexpr std::chrono::milliseconds readMinimum{1000};
    static constexpr std::chrono::milliseconds readPerCharacter{40};
    static constexpr std::chrono::milliseconds readMaximum{4000};
    static constexpr qsizetype failureCharacters = 80;

    // The two preferences the display reads each time it needs them; the
    // application's table names them.
    struct Keys {
        Pref<bool> enabled; // off: matches and the matching stage are not shown
        Pref<QString> target; // "active": the screen with the focus; else the built-in one
    };

    struct Services {
        Clock& clock;
        Scheduler& scheduler;
        Preferences& preferences;
        Keys keys;
        HUDScreenSource& screens;
        HUDSurfaceFactory makeSurface; // default: a NotchHUDPanel
        HUDTextMeasure measure; // default: the pill's own fonts
    };

    explicit NotchHUDController(Services services, QObject* parent = nullptr);
    // The program's controller: system clock, Qt timers, Qt screens, the real panel.
    NotchHUDController(Preferences& preferences, Keys keys, QObject* parent = nullptr);
    static Services systemServices(Preferences& preferences, Keys keys);
    ~NotchHUDController() override;

    // `levels` may be null; it must outlive the trigger's show (until the
    // next show or collapse).
    void show(const QString& text, LevelSource* levels);
    void showMatching(const QString& trigger);
    void showState(const QString& message);
    void showHeard(const QString& caption);
    void showResult(const ActionResult& result);
    void collapse();

    HUDStateHolder& state() { return m_state; }
    const HUDStage& stage() const { return m_state.stage(); }
    // Null until the first layout found a screen.
    HUDSurface* surface() const { return m_surface.get(); }
    // The screen of the latest layout.
    const std::optional<HUDScreen>& screen() const { return m_screen; }

    // The failure text shown for a result.
    static QString failureText(const ActionError& error);
    // What the pill shows of a failure's text.
    static QString shownFailure(const QString& text);

private:
    void transientShow(const HUDStage& next, std::chrono::milliseconds display);
    bool layout(const QString& text, HUDStageKind kind);
    void setStage(const HUDStage& next);
    void bringToFront();
    void cancelCloses();
    void scheduleCollapse(std::chrono::milliseconds delay, bool respectMinimumVisible,
        std::chrono::milliseconds readable = std::chrono::milliseconds(0));
    bool hudEnabled() const;

    Clock& m_clock;
    Scheduler& m_scheduler;
    Preferences& m_preferences;
    Keys m_keys;
    HUDScreenSource& m_screens;
    HUDSurfaceFactory m_makeSurface;
    HUDTextMeasure m_measure;

    HUDStateHolder m_state;
    LevelThrottle m_levels;
    std::unique_ptr<HUDSurface> m_surface;
    std::optional<HUDScreen> m_screen;
    TimerHandle m_collapseTimer; // closes the display
    TimerHandle m_closeTimer; // orders the panel out once the pill has closed
    std::optional<MonotonicTime> m_openedAt;
    Logger m_log{QStringLiteral("com.tallowmere.parlomatic"), QStringLiteral("hud")};
};

} // namespace pm
