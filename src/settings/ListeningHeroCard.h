#pragma once

#include "design/Animator.h"
#include "hud/LevelThrottle.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

class QShortcut;

namespace pm {

class ListeningControl;
class LevelSource;
class PMText;
class SiriEqualizer;
class SymbolView;

// The card's start and stop button: a symbol and a word on the accent
// gradient (start) or the raised colour with a hairline border (stop).
class ListeningToggleButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ListeningToggleButton(QWidget* parent = nullptr);
    // 0 = the start look, 1 = the stop look; in between while the spring runs.
    void setProgress(double listening);
    QString symbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};

// The sidebar's listening card: whether listening is on, with the live level
// bars, and the button that switches it (Ctrl+Shift+L starts, Ctrl+Shift+S
// stops, while the window has the focus). It changes nothing but its own
// level: switching goes through the listening control.
class ListeningHeroCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds levelInterval{120};
    static constexpr double levelThreshold = 0.01;

    ListeningHeroCard(ListeningControl& listening, LevelSource* levels, Clock& clock, Scheduler& scheduler,
        QWidget* parent = nullptr, AnimationClock* animationClock = nullptr);
    ~ListeningHeroCard() override;

    // The level to keep after `incoming` arrived: the incoming one while
    // listening (0 otherwise), unless it moves the kept one by 0.01 or less.
    static float nextAmplitude(float kept, float incoming, bool listening);

    float amplitude() const { return m_amplitude; }
    QString statusText() const;
    QString hintText() const;
    ListeningToggleButton* button() const { return m_button; }
    SiriEqualizer* equalizer() const { return m_equalizer; }
    QWidget* statusPanel() const { return m_panel; }
    PMText* hint() const { return m_hint; }
    // The level feed is subscribed while the card is shown.
    bool isFollowingLevels() const { return m_throttle.isRunning(); }

    static constexpr int panelHeight = 116;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void onLevel(float level);
    void paintLook();

    ListeningControl& m_listening;
    LevelSource* m_levels;
    LevelThrottle m_throttle;
    SpringAnimator m_look; // 0 paused ... 1 listening
    float m_amplitude = 0;
    QWidget* m_panel;
    PMText* m_status;
    SiriEqualizer* m_equalizer;
    PMText* m_hint;
    ListeningToggleButton* m_button;
    QShortcut* m_startKey;
    QShortcut* m_stopKey;
};

} // namespace pm
