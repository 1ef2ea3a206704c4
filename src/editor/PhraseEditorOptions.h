#pragma once

#include "base/Result.h"
#include "core/Phrase.h"
#include "editor/ActionSteps.h"
#include "editor/DesktopCommands.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pm {

class ApplicationCatalog;
class SoundPlaying;
class LevelSource;

// The capture of a spoken trigger, as the sheet drives it. The sheet owns it
// (as a child object) and ends it on every way out: page change, Test, Save,
// Cancel, close and destruction.
class TriggerCapturing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRecording() const = 0;
    // Starts a capture; the heard trigger arrives through triggerHeard().
    virtual void startRecording() = 0;
    // Ends a capture (also when none runs) and gives back the listening state
    // of before it. The matcher is let in again.
    virtual void stopRecording() = 0;

signals:
    void recordingChanged(bool recording);
    // The transcript as heard so far (empty at the start).
    void transcriptChanged(const QString& transcript);
    // What the trigger field becomes: the transcript lower-cased.
    void triggerHeard(const QString& trigger);
    // The capture ended by itself without hearing a word.
    void nothingHeard();
};
using CaptureFactory = std::function<TriggerCapturing*(QObject* parent)>;

// What the confirmation shown over the sheet after a save is given. It plays
// its own timeline and calls `close` when the user is done with it.
struct ConfirmationRequest {
    Phrase phrase; // as stored
    std::vector<ActionStepModel> steps;
    std::shared_ptr<const ApplicationCatalog> applications;
    std::function<void()> close;
};
using ConfirmationFactory = std::function<QWidget*(const ConfirmationRequest& request, QWidget* parent)>;

// Stores the finished phrase and says whether the store took it; the error
// text is shown in the sheet.
using SaveCallback = std::function<Status(const Phrase& phrase)>;

// What the sheet uses of the program besides its window context. Every part
// may be missing: no capture hides the Record button, no confirmation shows
// a plain one, no applications names applications by their IDs.
struct PhraseEditorOptions {
    std::shared_ptr<const ApplicationCatalog> applications;
    CaptureFactory makeCapture;
    ConfirmationFactory makeConfirmation;
    // The input level while a capture runs (the engine's); may be null.
    LevelSource* levels = nullptr;
    // What this desktop can do; unset: the running session's.
    std::optional<DesktopCommands> desktop;
    // Plays the completion previews; may be null (then they are silent).
    SoundPlaying* player = nullptr;
    QString soundsFolder;
    // Asks for a folder; empty when cancelled. Unset: chooseFolderDialog.
    std::function<QString(QWidget* parent)> chooseFolder;
    // Whether the desktop shows translucent windows as such (a compositing
    // manager runs): the sheet's window then has rounded corners and a
    // shadow; else, and when unset, it is square and opaque.
    std::function<bool()> translucentWindows;
};

} // namespace pm
