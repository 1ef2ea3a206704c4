#pragma once

#include "base/Clock.h"
#include "hud/HUDStage.h"

#include <QObject>
#include <QStringList>

#include <chrono>

namespace pm {

// The view model of the notch display: the stage, the latest input level and
// the stage's text as typed out so far. Main thread only.
class HUDStateHolder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(float amplitude READ amplitude NOTIFY amplitudeChanged)
    Q_PROPERTY(QString displayedText READ displayedText NOTIFY displayedTextChanged)
public:
    static constexpr std::chrono::milliseconds charDelay{25};

    explicit HUDStateHolder(Scheduler& scheduler, QObject* parent = nullptr);
    ~HUDStateHolder() override;
    HUDStateHolder(const HUDStateHolder&) = delete;
    HUDStateHolder& operator=(const HUDStateHolder&) = delete;

    const HUDStage& stage() const { return m_stage; }
    float amplitude() const { return m_amplitude; }
    const QString& displayedText() const { return m_displayedText; }
    bool isTyping() const { return m_typewriter.isActive(); }

    // Publishes the stage; a new text restarts the typewriter, the same text
    // (listening to success) leaves the typed text alone.
    void setStage(const HUDStage& stage);
    // A level that is not finite counts as silence; levels are kept in 0...1.
    void setAmplitude(float level);
    // Types `text` out one user-perceived character at a time, the first at once.
    void startTypewriter(const QString& text);
    // How long the typewriter takes from the first character to the last.
    static std::chrono::milliseconds typingTime(const QString& text);
    // User-perceived characters: how many, and the first n of them.
    static qsizetype graphemeCount(const QString& text);
    static QString firstGraphemes(const QString& text, qsizetype n);

signals:
    void stageChanged(const pm::HUDStage& stage);
    void amplitudeChanged(float amplitude);
    void displayedTextChanged(const QString& text);

private:
    void typeNext();

    Scheduler& m_scheduler;
    HUDStage m_stage = HUDStage::idle();
    float m_amplitude = 0;
    QString m_displayedText;
    QStringList m_pending; // characters still to type
    TimerHandle m_typewriter;
};

} // namespace pm
