#pragma once

#include "base/Clock.h"
#include "design/AnimationClock.h"
#include "design/Animator.h"
#include "editor/ActionFormState.h"

#include <QWidget>

#include <array>
#include <chrono>
#include <vector>

namespace pm {

class ApplicationCatalog;
class PhraseDemo;

// What the editor shows over itself once a phrase is saved: a check mark
// bursting out of its rings with "Say it. Done.", and 1.1 s later the
// demonstration of how the phrase fires, whose Close button ends it. The
// phrase is saved before this shows; nothing here changes it. It draws its
// content only: the sheet lays its own veil under it.
class SaveConfirmation final : public QWidget {
    Q_OBJECT
public:
    enum class Screen { ready, demo };
    static constexpr std::chrono::milliseconds demoDelay{1100};

    static inline const QString titleText = QStringLiteral("Say it. Done.");
    static QString subtitleText();

    SaveConfirmation(QString trigger, std::vector<ActionFormState> steps, Scheduler& scheduler,
        QWidget* parent = nullptr, AnimationClock* clock = nullptr, const ApplicationCatalog* applications = nullptr);
    ~SaveConfirmation() override;

    // Shows the check mark now and the demonstration 1.1 s later.
    void reveal();
    Screen screen() const { return m_screen; }
    PhraseDemo* demo() const { return m_demo; }
    // The check mark's and the rings' scale now, for tests.
    double checkScale() const { return m_check.value(); }
    double ringScale(int ring) const;

    QSize sizeHint() const override { return {780, 720}; }

signals:
    // The demonstration's Close button.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showDemo();
    void setReadyTargets(bool ready);

    Scheduler& m_scheduler;
    AnimationClock& m_clock;
    Screen m_screen = Screen::ready;
    std::array<SpringAnimator, 3> m_rings;
    SpringAnimator m_check;
    CurveAnimator m_crossfade; // 0 the check mark ... 1 the demonstration
    PhraseDemo* m_demo;
    TimerHandle m_toDemo;
    std::vector<TimerHandle> m_delayed; // the rings' and the mark's delayed starts
};

} // namespace pm
