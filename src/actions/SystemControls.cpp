/*
 * Carries out one system control per call: a switch on the action picks a service and one of a few
 * shared paths, which step a level, flip a setting, post a key chord, take a screenshot or put the
 * display to sleep. A missing service generally ends in a "not available" text, and a service's
 * error is worked into the failure text. No level or setting is remembered between calls, so steps
 * and toggles start from what the service reports at that moment. Some controls have no service of
 * their own and go through a table of chords chosen by desktop family.
 */
#include "actions/SystemControls.h"

#include "actions/ActionErrorText.h"
#include "actions/ActionTexts.h"
#include "actions/KeyChords.h"
#include "actions/WindowCommands.h"
#include "platform/AudioControl.h"
#include "platform/Brightness.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopServices.h"
#include "platform/Screen.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace pm {
namespace {

// For a control with no service or chord behind it; failedBecause is for a service that was there
// and reported an error.
ActionResult notAvailable(SystemAction action)
{
    return failureText(QStringLiteral("%1 is not available on this desktop").arg(commandTitle(action)));
}

ActionResult failedBecause(SystemAction action, const QString& why)
{
    return failureText(QStringLiteral("%1 failed: %2").arg(commandTitle(action), why));
}

} // namespace

SystemControls::SystemControls(SystemControlServices services) : m_services(std::move(services)) {}

// An unrecognised desktop leaves both flags false, so only the two chords shared by applications
// remain. Empty means no chord: screenRecording gives Ctrl+Alt+Shift+R on GNOME but an empty
// string on KDE, which perform turns into "not available".
QString SystemControls::desktopChord(SystemAction action, const QString& desktop)
{
    const DesktopFamily family = desktopFamily(desktop);
    const bool gnome = family == DesktopFamily::gnome;
    const bool kde = family == DesktopFamily::kde;
    switch (action) {
    // What applications agree on, whatever the desktop.
    case SystemAction::pastePlainText:
        return QStringLiteral("Ctrl+Shift+V");
    case SystemAction::quitFrontApp:
        return QStringLiteral("Ctrl+Q");
    // The desktops' own.
    case SystemAction::screenshotSelection:
        return gnome ? QStringLiteral("Print") : kde ? QStringLiteral("Super+Shift+Print") : QString();
    case SystemAction::screenRecording:
        return gnome ? QStringLiteral("Ctrl+Alt+Shift+R") : QString();
    case SystemAction::emojiPicker:
        return gnome || kde ? QStringLiteral("Super+period") : QString();
    case SystemAction::spotlight:
        return gnome ? QStringLiteral("Super_L") : kde ? QStringLiteral("Alt+space") : QString();
    case SystemAction::forceQuit:
        return kde ? QStringLiteral("Ctrl+Alt+Escape") : QString();
    case SystemAction::cycleWindows:
        return gnome || kde ? QStringLiteral("Alt+grave") : QString();
    default:
        return {};
    }
}

ActionResult SystemControls::perform(SystemAction action)
{
    switch (action) {
    case SystemAction::volumeUp:
        // The step is 1/16 of full volume, so sixteen presses go from silent to 100 %. Down is the
        // same step with its sign reversed.
        return stepVolume(action, volumeStep);
    case SystemAction::volumeDown:
        return stepVolume(action, -volumeStep);
    case SystemAction::volumeMute:
        return toggleMute(action, false);
    case SystemAction::micMute:
        return toggleMute(action, true);
    case SystemAction::brightnessUp:
        return stepBrightness(action, brightnessStep);
    case SystemAction::brightnessDown:
        return stepBrightness(action, -brightnessStep);
    case SystemAction::mediaPlayPause:
        return postChord(action, QString::fromLatin1(chords::mediaPlayPause));
    case SystemAction::mediaNext:
        return postChord(action, QString::fromLatin1(chords::mediaNext));
    case SystemAction::mediaPrevious:
        return postChord(action, QString::fromLatin1(chords::mediaPrevious));
    case SystemAction::sleepDisplay:
        return sleepDisplay();
    case SystemAction::lockScreen:
    case SystemAction::startScreenSaver: {
        if (!m_services.locker)
            return notAvailable(action);
        const Status s = action == SystemAction::lockScreen ? m_services.locker->lockScreen()
                                                            : m_services.locker->startScreenSaver();
        return s ? ActionResult::success() : failedBecause(action, s.error());
    }
    case SystemAction::screenshotFull:
        return screenshot(action, false);
    case SystemAction::screenshotClipboard:
        return screenshot(action, true);
    case SystemAction::doNotDisturb:
        if (!m_services.settings)
            return notAvailable(action);
        // The lambdas capture this and are called before toggle returns, so they never outlive the
        // object.
        return toggle(
            action, [this] { return m_services.settings->doNotDisturb(); },
            [this](bool on) { return m_services.settings->setDoNotDisturb(on); });
    case SystemAction::darkModeToggle:
        if (!m_services.settings)
            return notAvailable(action);
        // The prefix replaces the usual "title failed:" wording, for a failed read as well as a
        // failed write.
        return toggle(
            action, [this] { return m_services.settings->darkMode(); },
            [this](bool on) { return m_services.settings->setDarkMode(on); },
            QStringLiteral("Dark mode toggle failed: "));
    case SystemAction::bluetoothToggle:
        if (!m_services.radios)
            return notAvailable(action);
        return toggle(
            action, [this] { return m_services.radios->bluetoothPowered(); },
            [this](bool on) { return m_services.radios->setBluetoothPowered(on); });
    case SystemAction::wifiToggle:
        if (!m_services.radios)
            return notAvailable(action);
        return toggle(
            action, [this] { return m_services.radios->wifiEnabled(); },
            [this](bool on) { return m_services.radios->setWifiEnabled(on); });
    case SystemAction::hideFrontApp:
        // Hiding the front application is a window command here; a chord
        // for it exists on few desktops.
        if (!m_services.windows)
            return notAvailable(action);
        {
            // The command runs on the window commands' own worker, and this thread waits for it.
            // Calling perform from that worker would wait for itself.
            QFuture<ActionResult> hidden = m_services.windows->perform(WindowAction::hideFrontApp);
            hidden.waitForFinished();
            // A cancelled future, or one that finished without a result, has no value to take, so
            // this check must come before result().
            if (hidden.isCanceled() || hidden.resultCount() == 0)
                return failedBecause(action, QStringLiteral("the window command did not finish"));
            return hidden.result();
        }
    case SystemAction::screenshotSelection:
    case SystemAction::screenRecording:
    case SystemAction::emojiPicker:
    case SystemAction::spotlight:
    case SystemAction::forceQuit:
    case SystemAction::pastePlainText:
    case SystemAction::quitFrontApp:
    case SystemAction::cycleWindows: {
        // These controls exist only as key chords, so the desktop name decides whether they can be
        // done at all.
        const QString chord = desktopChord(action, m_services.desktop);
        if (chord.isEmpty())
            return notAvailable(action);
        return postChord(action, chord);
    }
    }
    return notAvailable(action);
}

// Going up stops at 1.0: 0.98 + 0.0625 is cut to 1.0. A level boosted to 1.2 stays at 1.2, because
// the outer max prefers it to the capped 1.0. Going down has only the floor: 1.2 becomes 1.1375,
// and 0.03 becomes 0.0.
ActionResult SystemControls::stepVolume(SystemAction action, double delta)
{
    if (!m_services.audio)
        return notAvailable(action);
    const auto volume = m_services.audio->outputVolume();
    if (!volume)
        return failedBecause(action, volume.error());
    // A boosted volume (above 100 %) is never pulled down by "up".
    const double next = delta > 0 ? std::max(*volume, std::min(*volume + delta, 1.0)) : std::max(*volume + delta, 0.0);
    const Status s = m_services.audio->setOutputVolume(next);
    return s ? ActionResult::success() : failedBecause(action, s.error());
}

// One path for both directions of sound: input selects the microphone's pair of calls, otherwise
// the output's. The read and the write must pick the same side, or one mute state would be set
// from the other.
ActionResult SystemControls::toggleMute(SystemAction action, bool input)
{
    if (!m_services.audio)
        return notAvailable(action);
    AudioControl& audio = *m_services.audio;
    return toggle(
        action, [&] { return input ? audio.inputMuted() : audio.outputMuted(); },
        [&](bool on) { return input ? audio.setInputMuted(on) : audio.setOutputMuted(on); });
}

// The first control whose level can be read takes the step, and its outcome is final. Later
// controls are tried only when reading fails, so a failed write does not move on to the next one
// and two devices are never stepped by one press.
ActionResult SystemControls::stepBrightness(SystemAction action, double delta)
{
    QStringList why;
    for (const auto& control : m_services.brightness) {
        if (!control)
            continue;
        const auto level = control->level();
        if (!level) {
            why << level.error();
            continue;
        }
        const int max = level->max;
        const int raw = level->raw;
        // The step is taken as a fraction of the range, then rounded back to a raw level. With max
        // 100 and raw 50, 0.5625 gives 56. With max 7 and raw 3, about 0.491 gives 3.44, which
        // rounds to 3 again, so the next lines move it to 4.
        int next = static_cast<int>(std::lround(std::clamp(double(raw) / max + delta, 0.0, 1.0) * max));
        // A device with few levels still moves: at least one raw step.
        if (next == raw)
            next = std::clamp(raw + (delta > 0 ? 1 : -1), 0, max);
        // Still equal only at an end of the range: raw 7 of 7 going up is clamped from 8 back to
        // 7, and nothing is written.
        if (next == raw)
            return ActionResult::success(); // already at the end
        const Status s = control->setLevel(next);
        return s ? ActionResult::success() : failedBecause(action, s.error());
    }
    // No reasons means there was no control to ask, as null entries add none. Otherwise each
    // unreadable control has left its error in the list.
    if (why.isEmpty())
        return notAvailable(action);
    return failureText(QStringLiteral("%1 is not available on this desktop: %2")
                           .arg(commandTitle(action), why.join(QStringLiteral("; "))));
}

// Shared by the media keys and the desktop's chords. Permission is asked first, so a refusal is
// reported with its own reason and no key is posted.
ActionResult SystemControls::postChord(SystemAction action, const QString& chord)
{
    if (!m_services.keys)
        return notAvailable(action);
    if (!m_services.keys->isTrusted())
        return ActionResult::failure(ActionError::postEventDenied(m_services.keys->deniedReason()));
    return m_services.keys->postChord(chord);
}

ActionResult SystemControls::screenshot(SystemAction action, bool toClipboard)
{
    // Only the destination this call will use has to be set. Calling an empty std::function would
    // throw, and checking before the grab avoids taking a picture that has nowhere to go.
    if (!m_services.screens || (toClipboard ? !m_services.copyToClipboard : !m_services.saveScreenshot))
        return notAvailable(action);
    // The screen object is made for this call and released on return. A factory that yields null
    // counts the same as having no factory.
    const std::unique_ptr<ScreenControl> screens = m_services.screens();
    if (!screens)
        return notAvailable(action);
    const auto image = screens->grabFullScreen();
    if (!image)
        return failedBecause(action, image.error());
    if (toClipboard) {
        const Status s = m_services.copyToClipboard(*image);
        return s ? ActionResult::success() : failedBecause(action, s.error());
    }
    const auto file = m_services.saveScreenshot(*image);
    return file ? ActionResult::success() : failedBecause(action, file.error());
}

// Tries the screen service first and runs xset only if that is missing or fails. Each failed
// attempt adds its reason to why, so the final text explains both; a success on either path drops
// them.
ActionResult SystemControls::sleepDisplay()
{
    QStringList why;
    if (m_services.screens) {
        if (const std::unique_ptr<ScreenControl> screens = m_services.screens()) {
            const Status s = screens->sleepDisplays();
            if (s)
                return ActionResult::success();
            why << s.error();
        }
    }
    // The power-management tool of X sessions.
    ChildProcessRequest r;
    r.program = QStringLiteral("xset");
    r.arguments = {QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("off")};
    r.searchPath = m_services.searchPath;
    // Bounds the wait for xset, since its outcome is needed before this method can answer.
    r.timeout = 5s;
    ChildProcessOutcome out;
    if (m_services.processes)
        out = m_services.processes->run(r);
    else
        out.error = QStringLiteral("no programs can be started here");
    if (out.succeeded())
        return ActionResult::success();
    // The most telling reason is picked: the start error if xset never ran, then what it printed
    // as an error, and the exit code only when it printed nothing.
    if (out.ending == ChildProcessOutcome::Ending::notStarted)
        why << out.error;
    else if (const QString err = QString::fromUtf8(out.standardError).trimmed(); !err.isEmpty())
        why << QStringLiteral("xset: %1").arg(err);
    else
        why << QStringLiteral("xset failed with exit code %1").arg(out.exitCode);
    return failureText(QStringLiteral("Failed to sleep display: %1").arg(why.join(QStringLiteral("; "))));
}

// Writes the opposite of what read returns: true leads to write(false). Both callbacks run here,
// on the caller's thread, so they may refer to the caller's locals.
ActionResult SystemControls::toggle(SystemAction action, const std::function<Result<bool>()>& read,
    const std::function<Status(bool)>& write, const QString& failurePrefix)
{
    auto failure = [&](const QString& why) {
        return failurePrefix.isEmpty() ? failedBecause(action, why) : failureText(failurePrefix + why);
    };
    const auto now = read();
    if (!now)
        return failure(now.error());
    const Status s = write(!*now);
    return s ? ActionResult::success() : failure(s.error());
}

} // namespace pm
