#pragma once

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace pm {

class PMDecimalStepper;
class PMText;
class PMTextField;
class PhraseStore;
class SiriEqualizer;
class TriggerCapturing;
struct SheetModel;

// The first page: the trigger, typed or spoken, with its hints, and the
// cooldown. The field writes the trigger into the sheet's state; the hints
// are worked out again from the store's list on every change.
class PhraseStepPage : public QWidget {
    Q_OBJECT
public:
    // `capture` may be null: then there is no Record button.
    PhraseStepPage(SheetModel& model, const PhraseStore& store, TriggerCapturing* capture, QWidget* parent = nullptr);

    // Shows the state's trigger and hints again (after a capture wrote it).
    void refresh();
    void setLevel(float level);

    PMTextField* triggerField() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }
    QAbstractButton* recordButton() const { return m_record; }
    QWidget* listeningPanel() const { return m_panel; }
    PMText* transcriptView() const { return m_transcript; }
    // After a capture: what it heard, or that it heard nothing, and Try
    // again; hidden otherwise.
    QWidget* retryRow() const { return m_retryRow; }
    PMText* retryText() const { return m_retryText; }
    QAbstractButton* retryButton() const { return m_retryButton; }
    QWidget* oneWordWarning() const { return m_oneWord; }
    // The duplicate warning or the tip, whichever shows; null for none.
    QWidget* hint() const { return m_hint; }
    PMDecimalStepper* cooldownStepper() const { return m_cooldown; }

signals:
    void edited();

private:
    void refreshHints();
    void refreshRecording();
    void offerRetry(const QString& text);

    SheetModel& m_model;
    const PhraseStore& m_store;
    TriggerCapturing* m_capture;
    PMTextField* m_field = nullptr;
    QAbstractButton* m_clear = nullptr;
    QAbstractButton* m_record = nullptr;
    QWidget* m_panel = nullptr;
    SiriEqualizer* m_level = nullptr;
    PMText* m_transcript = nullptr;
    QWidget* m_retryRow = nullptr;
    PMText* m_retryText = nullptr;
    QAbstractButton* m_retryButton = nullptr;
    // Of the capture under way or the last one.
    bool m_heard = false;
    bool m_typed = false;
    QVBoxLayout* m_hints = nullptr;
    QWidget* m_oneWord = nullptr;
    QWidget* m_hint = nullptr;
    QString m_heardWarning;
    PMDecimalStepper* m_cooldown = nullptr;
};

} // namespace pm
