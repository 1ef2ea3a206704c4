#pragma once

#include "base/Clock.h"
#include "design/AnimationClock.h"
#include "design/Animator.h"
#include "editor/ActionFormState.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace pm {

class ApplicationCatalog;
class PMButton;
class SiriEqualizer;

// How far the demonstration has come.
enum class DemoPhase { typing, listening, firing, done };

struct DemoState {
    DemoPhase phase = DemoPhase::typing;
    int typedCount = 0; // characters of the trigger shown typed
    int stepIndex = 0; // the step that is firing
    int loopCount = 0; // passes completed

    // The step at `index` lights up (it fires, or everything is done) /
    // shows its tick (it fired earlier in this pass).
    bool isActive(int index) const
    {
        return (phase == DemoPhase::firing && stepIndex == index) || phase == DemoPhase::done;
    }
    bool hasFired(int index) const { return phase == DemoPhase::firing && index < stepIndex; }
    friend bool operator==(const DemoState&, const DemoState&) = default;
};

// The demonstration's timeline: two passes of typing the trigger one
// character every 55 ms, 300 ms, listening for 500 ms, each step firing for
// 650 ms, all ticked for 600 ms; then done. Runs on the scheduler and stops
// when destroyed, so nothing outlives its owner.
class DemoTimeline {
public:
    static constexpr std::chrono::milliseconds typingInterval{55};
    static constexpr std::chrono::milliseconds afterTyping{300};
    static constexpr std::chrono::milliseconds listening{500};
    static constexpr std::chrono::milliseconds perStep{650};
    static constexpr std::chrono::milliseconds afterSteps{600};
    static constexpr int passes = 2;

    // onChange: after every change of the state, once per instant.
    DemoTimeline(Scheduler& scheduler, std::function<void(const DemoState&)> onChange);
    ~DemoTimeline();
    DemoTimeline(const DemoTimeline&) = delete;
    DemoTimeline& operator=(const DemoTimeline&) = delete;

    // From the start: `characters` of the trigger (user-perceived), `steps` steps.
    void start(int characters, int steps);
    const DemoState& state() const { return m_state; }
    bool isRunning() const { return m_next.isActive(); }

    // One pass: (n + 1) × 55 + 300 + 500 + s × 650 + 600 ms.
    static std::chrono::milliseconds passDuration(int characters, int steps);

private:
    struct Step {
        std::function<void(DemoState&)> apply;
        std::chrono::milliseconds waitAfter;
    };
    void runFrom(std::size_t at);

    Scheduler& m_scheduler;
    std::function<void(const DemoState&)> m_onChange;
    DemoState m_state;
    std::vector<Step> m_steps;
    TimerHandle m_next;
};

// The demonstration of how a phrase fires: "HERE'S HOW IT WILL FIRE", the
// trigger typed out beside a level meter, an arrow, and one row per step
// that lights up and is ticked off in turn; twice, then a Close button. It
// stands alone (onboarding shows it too) and is laid out in any size, its
// column centred.
class PhraseDemo final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxRowWidth = 520;

    // `applications` names and draws the application steps; may be null.
    PhraseDemo(QString trigger, std::vector<ActionFormState> steps, Scheduler& scheduler, QWidget* parent = nullptr,
        AnimationClock* clock = nullptr, const ApplicationCatalog* applications = nullptr);
    ~PhraseDemo() override;

    // Starts (again) from the beginning.
    void start();
    const DemoState& state() const { return m_timeline.state(); }
    // Whether the Close button appears at the end; on by default.
    void setShowsCloseButton(bool shows);

    QString typedText() const;
    bool showsCursor() const { return state().phase == DemoPhase::typing; }
    float meterAmplitude() const;
    PMButton* closeButton() const { return m_close; }
    // Geometry, for tests and the layout: the trigger pill and each step row.
    QRectF triggerRowRect() const;
    QRectF stepRowRect(int index) const;
    // Where the step rows are seen. Rows that do not fit at their full height
    // are compressed, down to a compact height; a list longer still scrolls
    // in this box (the wheel, and the firing step is kept in view), so the
    // Close button below it always stays inside the widget.
    QRectF stepListRect() const;
    double stepListOffset() const { return m_listOffset; }
    double stepRowScale(int index) const;

    QSize sizeHint() const override;

signals:
    // Both passes are over.
    void finished();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Row;
    // The rows' height and spacing as laid out, and the list's full height.
    struct ListMetrics {
        double rowHeight;
        double spacing;
        double contentHeight;
        double viewHeight;
    };
    ListMetrics listMetrics() const;
    double fixedHeight(bool withClose) const;
    void scrollListBy(double delta);
    void keepInView(int index);
    void onState(const DemoState& previous, const DemoState& state);
    void relayout();
    double contentHeight() const;
    double columnTop() const;
    void paintRow(QPainter& painter, int index) const;

    QString m_trigger;
    std::vector<ActionFormState> m_steps;
    const ApplicationCatalog* m_applications;
    AnimationClock& m_clock;
    std::vector<std::unique_ptr<Row>> m_rows;
    CurveAnimator m_arrow; // 0 tertiary ... 1 accent
    SiriEqualizer* m_meter;
    PMButton* m_close;
    bool m_showsClose = true;
    double m_listOffset = 0;
    DemoState m_shown;
    DemoTimeline m_timeline;
};

} // namespace pm
