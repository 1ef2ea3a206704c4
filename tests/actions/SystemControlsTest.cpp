/*
 * Runs system controls such as volume, brightness, desktop settings and screenshots against fakes,
 * and compares both the answer and the exact list of calls the fakes received. A world object owns
 * the fakes and one shared call log, and hands out a services struct wired to them. For a table
 * case the order is fixed: build the world, take its services, let the case change either one,
 * construct the controls, perform the action, then compare. Because the fakes write to one log,
 * its order shows reads coming before writes and fallbacks being tried in turn. A second test
 * leaves the services unset and expects a named refusal from every action.
 */
#include "RunnerFakes.h"
#include "actions/ActionErrorText.h"
#include "actions/ActionTexts.h"
#include "actions/SystemControls.h"
#include "platform/Brightness.h"
#include "platform/ChildProcess.h"
#include "platform/Screen.h"
#include "support/QtTestApp.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace pm {

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison. It
// therefore sits in pm itself, since that lookup doesn't see into the unnamed namespace below.
void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace {

ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

// Stands in for one brightness device. Two of them share a log in each world, so the name put
// before every entry is what tells the cases which device was asked.
class FakeBrightness final : public BrightnessControl {
public:
    FakeBrightness(test::CallLog& log, QString name) : m_log(log), m_name(std::move(name)) {}
    Result<BrightnessLevel> level() override
    {
        // Logged before the error check, so a read that fails still shows up in the expected
        // calls.
        m_log.add(m_name + QStringLiteral(" level?"));
        if (!readError.isEmpty())
            return Result<BrightnessLevel>::failure(readError);
        return current;
    }
    Status setLevel(int raw) override
    {
        // Records the raw value asked for, even when the write is then refused. The fake doesn't
        // store it in current, so a second step would start from the same level again.
        m_log.add(m_name + QStringLiteral(" set %1").arg(raw));
        return writeError.isEmpty() ? succeeded() : failed(writeError);
    }
    // The middle of a range of 100. Cases that don't set a level start here, which is why the
    // refused step down expects a write of 44.
    BrightnessLevel current{50, 100};
    QString readError;
    QString writeError;

private:
    test::CallLog& m_log;
    QString m_name;
};

// Takes its error texts by value when it is built, so a text changed afterwards has no effect on
// an existing object. An empty text means that operation succeeds.
class FakeScreens final : public ScreenControl {
public:
    FakeScreens(test::CallLog& log, QString grabError, QString sleepError)
        : m_log(log)
        , m_grabError(std::move(grabError))
        , m_sleepError(std::move(sleepError))
    {
    }
    Result<QImage> grabFullScreen() override
    {
        m_log.add(QStringLiteral("grab"));
        if (!m_grabError.isEmpty())
            return Result<QImage>::failure(m_grabError);
        // Width and height differ so that "4x3" in the log would expose swapped dimensions. A
        // QImage made from a size has uninitialised pixels, hence the fill.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }
    Status sleepDisplays() override
    {
        m_log.add(QStringLiteral("dpms off"));
        return m_sleepError.isEmpty() ? succeeded() : failed(m_sleepError);
    }

private:
    test::CallLog& m_log;
    QString m_grabError;
    QString m_sleepError;
};

// One object plays the locker, the settings and the radios, so a single failure text covers all
// three roles. Reads are logged with a question mark and writes with the new value, as in "dark?"
// followed by "dark 1".
class FakeDesktop final : public ScreenLocker, public DesktopSettings, public Radios {
public:
    explicit FakeDesktop(test::CallLog& log) : m_log(log) {}
    Status lockScreen() override { return record(QStringLiteral("lock")); }
    Status startScreenSaver() override { return record(QStringLiteral("screen saver")); }
    Result<bool> darkMode() override { return read(QStringLiteral("dark"), dark); }
    Status setDarkMode(bool on) override { return write(QStringLiteral("dark"), dark, on); }
    Result<bool> doNotDisturb() override { return read(QStringLiteral("dnd"), dnd); }
    Status setDoNotDisturb(bool on) override { return write(QStringLiteral("dnd"), dnd, on); }
    Result<bool> bluetoothPowered() override { return read(QStringLiteral("bluetooth"), bluetooth); }
    Status setBluetoothPowered(bool on) override { return write(QStringLiteral("bluetooth"), bluetooth, on); }
    Result<bool> wifiEnabled() override { return read(QStringLiteral("wifi"), wifi); }
    Status setWifiEnabled(bool on) override { return write(QStringLiteral("wifi"), wifi, on); }

    bool dark = false, dnd = false, bluetooth = true, wifi = true;
    QString failure; // every call fails with it when set
    // Matters only to read(), and only while failure is set: the read then succeeds and the write
    // after it fails. Locking and the screen saver ignore it.
    bool onlyWritesFail = false;

private:
    Status record(const QString& what)
    {
        m_log.add(what);
        return failure.isEmpty() ? succeeded() : failed(failure);
    }
    Result<bool> read(const QString& what, bool value)
    {
        m_log.add(what + QLatin1Char('?'));
        if (!failure.isEmpty() && !onlyWritesFail)
            return Result<bool>::failure(failure);
        return value;
    }
    // Changes the state behind the reference only on success, so a refused write leaves the old
    // value to be read again.
    Status write(const QString& what, bool& value, bool on)
    {
        // A bool passed to arg() is formatted as a number, which is why the expected calls say 1
        // and 0 rather than true and false.
        m_log.add(QStringLiteral("%1 %2").arg(what).arg(on));
        if (!failure.isEmpty())
            return failed(failure);
        value = on;
        return succeeded();
    }
    test::CallLog& m_log;
};

// Holds everything a case can touch. The services get shared pointers to the same fakes, so a case
// may still adjust a fake after services() has returned.
struct SystemWorld {
    // This body runs after the member initialisers, so a fake's constructor can't count on the Qt
    // application having been set up here.
    SystemWorld() { test::ensureQtApp(); }

    // The lambdas capture this world by pointer, so it must stay in place and outlive the returned
    // services and any controls built from them.
    SystemControlServices services()
    {
        SystemControlServices s;
        s.audio = audio;
        // The order is significant: the backlight is asked first, and the cases expect xrandr to
        // be asked only after the backlight's read has failed.
        s.brightness = {backlight, xrandr};
        s.keys = keys;
        // Makes a new fake for every request and reads the two error texts at that moment. This
        // lets a case set grabError or sleepError after the services were made.
        s.screens = [this]() -> std::unique_ptr<ScreenControl> {
            return std::make_unique<FakeScreens>(log, grabError, sleepError);
        };
        s.saveScreenshot = [this](const QImage& image) -> Result<QString> {
            // Only the size is logged and no file is written; the returned path is a fixed answer.
            log.add(QStringLiteral("save %1x%2").arg(image.width()).arg(image.height()));
            return QStringLiteral("/pictures/Screenshot.png");
        };
        s.copyToClipboard = [this](const QImage& image) {
            log.add(QStringLiteral("clipboard %1x%2").arg(image.width()).arg(image.height()));
            return succeeded();
        };
        s.locker = desktop;
        s.settings = desktop;
        s.radios = desktop;
        s.windows = windows;
        // The default for every case that doesn't pick another desktop, so the emoji chord and the
        // missing force-quit window are checked against GNOME.
        s.desktop = QStringLiteral("GNOME");
        s.searchPath = emptyPath.path(); // no xset
        // These are real child processes, not a fake. The empty search path above is what keeps
        // the display-sleep fallback from starting a host command.
        s.processes = makeChildProcesses();
        return s;
    }

    // Must stay the first member. Members are initialised in declaration order, and the fakes
    // below are constructed with this log.
    test::CallLog log;
    std::shared_ptr<test::FakeAudio> audio = std::make_shared<test::FakeAudio>(log);
    std::shared_ptr<FakeBrightness> backlight = std::make_shared<FakeBrightness>(log, QStringLiteral("backlight"));
    std::shared_ptr<FakeBrightness> xrandr = std::make_shared<FakeBrightness>(log, QStringLiteral("xrandr"));
    std::shared_ptr<test::FakePoster> keys = std::make_shared<test::FakePoster>(log);
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(log);
    std::shared_ptr<test::FakeWindows> windows = std::make_shared<test::FakeWindows>(log);
    QString grabError;
    QString sleepError;
    // The directory is removed with the world, so the search path taken from it is good only for
    // the world's lifetime.
    QTemporaryDir emptyPath;
};

// One row of the table. The arrange step gets the world to change what a fake answers, and the
// services to remove or replace a part. An empty calls list states that the action is refused
// before any fake is reached.
struct ControlCase {
    const char* name;
    SystemAction action;
    std::function<void(SystemWorld&, SystemControlServices&)> arrange;
    ActionResult expected;
    QStringList calls;
};

std::vector<ControlCase> controlCases()
{
    const auto none = [](SystemWorld&, SystemControlServices&) {};
    // Returns a second lambda that runs later, so the value is captured by copy; a reference to
    // the parameter would dangle by then.
    const auto volumeAt = [](double v) { return [v](SystemWorld& w, SystemControlServices&) { w.audio->volume = v; }; };
    const auto brightnessAt = [](int raw, int max) {
        return [raw, max](SystemWorld& w, SystemControlServices&) { w.backlight->current = {raw, max}; };
    };
    // Copies only the pointer, which is enough for the string literals passed in the table. An
    // empty name stands for a desktop that isn't recognised.
    const auto desktopNamed = [](const char* d) {
        return [d](SystemWorld&, SystemControlServices& s) { s.desktop = QString::fromLatin1(d); };
    };
    // Volume moves by 1/16 = 0.0625: 0.97 + 0.0625 = 1.0325 is held at 1, and 0.03 - 0.0625 is
    // held at 0, while a volume already at 1.5 is written back as 1.5. Brightness moves by a
    // sixteenth of the device's range, rounded, but by at least one level. On 0 to 100 that is
    // 6.25, so 50 goes up to 56 or down to 44. On 0 to 7 it is 0.44, so 3 still moves to 4.
    return {
        {"volume up stops at 1", SystemAction::volumeUp, volumeAt(0.97), ActionResult::success(),
            {"volume?", "volume 1"}},
        {"volume down stops at 0", SystemAction::volumeDown, volumeAt(0.03), ActionResult::success(),
            {"volume?", "volume 0"}},
        {"volume up never lowers a boosted volume", SystemAction::volumeUp, volumeAt(1.5), ActionResult::success(),
            {"volume?", "volume 1.5"}},
        {"a failed volume read writes nothing", SystemAction::volumeDown,
            [](SystemWorld& w, SystemControlServices&) { w.audio->readFails = true; },
            unknown("Volume Down failed: no default sink"), {"volume?"}},
        {"a failed volume write is a failure", SystemAction::volumeUp,
            [](SystemWorld& w, SystemControlServices&) { w.audio->writeFails = true; },
            unknown("Volume Up failed: sink refused"), {"volume?", "volume 0.5625"}},
        {"mute toggles the output", SystemAction::volumeMute, none, ActionResult::success(), {"muted?", "mute 1"}},
        {"mic mute toggles the input", SystemAction::micMute,
            [](SystemWorld& w, SystemControlServices&) { w.audio->micMuted = true; }, ActionResult::success(),
            {"mic muted?", "mic mute 0"}},
        {"a failed mute read writes nothing", SystemAction::micMute,
            [](SystemWorld& w, SystemControlServices&) { w.audio->readFails = true; },
            unknown("Mute Microphone failed: no default source"), {"mic muted?"}},
        {"without a sound server", SystemAction::volumeUp,
            [](SystemWorld&, SystemControlServices& s) { s.audio = nullptr; },
            unknown("Volume Up is not available on this desktop"), {}},

        {"brightness steps by a sixteenth", SystemAction::brightnessUp, brightnessAt(50, 100), ActionResult::success(),
            {"backlight level?", "backlight set 56"}},
        {"a device with few levels still moves one step", SystemAction::brightnessUp, brightnessAt(3, 7),
            ActionResult::success(), {"backlight level?", "backlight set 4"}},
        {"one step down on few levels", SystemAction::brightnessDown, brightnessAt(1, 4), ActionResult::success(),
            {"backlight level?", "backlight set 0"}},
        {"at the end nothing is written", SystemAction::brightnessDown, brightnessAt(0, 100), ActionResult::success(),
            {"backlight level?"}},
        {"without a backlight the display's own control is used", SystemAction::brightnessUp,
            [](SystemWorld& w, SystemControlServices&) {
                // The failed read is what sends the control on to the next device. This text is
                // dropped from the answer when the second device works.
                w.backlight->readError = QStringLiteral("no backlight device in /sys/class/backlight");
                // The step comes from the second device's own range: 1000 / 16 = 62.5, which is
                // expected as 63.
                w.xrandr->current = {0, 1000};
            },
            ActionResult::success(), {"backlight level?", "xrandr level?", "xrandr set 63"}},
        {"with neither, brightness is not available and names both", SystemAction::brightnessUp,
            [](SystemWorld& w, SystemControlServices&) {
                // With both reads failing, the answer joins the two reasons with a semicolon in
                // the order the devices were asked, and nothing is set.
                w.backlight->readError = QStringLiteral("no backlight device in /sys/class/backlight");
                w.xrandr->readError = QStringLiteral("no output has a Backlight property");
            },
            unknown("Brightness Up is not available on this desktop: no backlight device in /sys/class/backlight; "
                    "no output has a Backlight property"),
            {"backlight level?", "xrandr level?"}},
        {"a refused brightness write is a failure", SystemAction::brightnessDown,
            [](SystemWorld& w, SystemControlServices&) { w.backlight->writeError = QStringLiteral("logind: denied"); },
            unknown("Brightness Down failed: logind: denied"), {"backlight level?", "backlight set 44"}},

        {"media keys are the XF86 keys", SystemAction::mediaNext, none, ActionResult::success(),
            {"trusted?", "chord XF86AudioNext"}},
        {"no key goes out without trust", SystemAction::mediaPlayPause,
            [](SystemWorld& w, SystemControlServices&) { w.keys->trusted = false; },
            ActionResult::failure(ActionError::postEventDenied()), {"trusted?"}},
        {"GNOME's emoji chord", SystemAction::emojiPicker, none, ActionResult::success(),
            {"trusted?", "chord Super+period"}},
        {"KDE's search is KRunner", SystemAction::spotlight, desktopNamed("KDE"), ActionResult::success(),
            {"trusted?", "chord Alt+space"}},
        {"a desktop without the chord fails naming the control", SystemAction::emojiPicker, desktopNamed("openbox"),
            unknown("Emoji Picker is not available on this desktop"), {}},
        {"GNOME has no force-quit window", SystemAction::forceQuit, none,
            unknown("Force Quit Menu is not available on this desktop"), {}},
        {"paste as plain text is the applications' own chord everywhere", SystemAction::pastePlainText,
            desktopNamed(""), ActionResult::success(), {"trusted?", "chord Ctrl+Shift+V"}},
        {"hiding the front app is the window command", SystemAction::hideFrontApp, none, ActionResult::success(),
            {"window hideFrontApp"}},

        {"a full screenshot is saved", SystemAction::screenshotFull, none, ActionResult::success(),
            {"grab", "save 4x3"}},
        {"a screenshot to the clipboard", SystemAction::screenshotClipboard, none, ActionResult::success(),
            {"grab", "clipboard 4x3"}},
        {"a failed grab saves nothing", SystemAction::screenshotFull,
            [](SystemWorld& w, SystemControlServices&) { w.grabError = QStringLiteral("no X display"); },
            unknown("Screenshot (Full) failed: no X display"), {"grab"}},

        {"display sleep through DPMS", SystemAction::sleepDisplay, none, ActionResult::success(), {"dpms off"}},
        {"display sleep names every way it tried", SystemAction::sleepDisplay,
            [](SystemWorld& w, SystemControlServices&) { w.sleepError = QStringLiteral("the display has no DPMS"); },
            unknown("Failed to sleep display: the display has no DPMS; the xset command was not found on PATH"),
            {"dpms off"}},

        {"lock", SystemAction::lockScreen, none, ActionResult::success(), {"lock"}},
        {"a lock that no service takes", SystemAction::lockScreen,
            [](SystemWorld& w, SystemControlServices&) {
                // The fake logs the request before it fails, so "lock" is expected in the calls
                // even though the screen wasn't locked.
                w.desktop->failure = QStringLiteral("The screen saver service is not running");
            },
            unknown("Lock Screen failed: The screen saver service is not running"), {"lock"}},
        {"dark mode flips what it reads", SystemAction::darkModeToggle, none, ActionResult::success(),
            {"dark?", "dark 1"}},
        {"dark mode failures keep their own prefix", SystemAction::darkModeToggle,
            [](SystemWorld& w, SystemControlServices&) {
                // Without onlyWritesFail the read already fails, so the calls end at "dark?": a
                // toggle can't pick a new value without knowing the old one.
                w.desktop->failure = QStringLiteral("no color-scheme setting");
            },
            unknown("Dark mode toggle failed: no color-scheme setting"), {"dark?"}},
        {"Do Not Disturb", SystemAction::doNotDisturb, none, ActionResult::success(), {"dnd?", "dnd 1"}},
        {"Bluetooth off", SystemAction::bluetoothToggle, none, ActionResult::success(), {"bluetooth?", "bluetooth 0"}},
        {"a refused Wi-Fi write", SystemAction::wifiToggle,
            [](SystemWorld& w, SystemControlServices&) {
                w.desktop->failure = QStringLiteral("NetworkManager: Not authorized");
                // Lets the read through so that the failure hits the write. Wi-Fi starts enabled,
                // so the refused call is "wifi 0"; without this flag the calls would end at
                // "wifi?".
                w.desktop->onlyWritesFail = true;
            },
            unknown("Toggle Wi-Fi failed: NetworkManager: Not authorized"), {"wifi?", "wifi 0"}},
        {"without the radio services", SystemAction::bluetoothToggle,
            [](SystemWorld&, SystemControlServices& s) { s.radios = nullptr; },
            unknown("Toggle Bluetooth is not available on this desktop"), {}},
    };
}

TEST(SystemControls, EveryControlDoesItsWorkOrSaysWhyNot)
{
    for (const ControlCase& c : controlCases()) {
        SCOPED_TRACE(c.name);
        // A new world for each row, so that no log entry, volume or error text carries over into
        // the next one.
        SystemWorld world;
        SystemControlServices services = world.services();
        // Has to run before the controls are constructed, because some rows replace members of the
        // services struct itself, such as setting audio to null.
        c.arrange(world, services);
        SystemControls controls(services);
        EXPECT_EQ(controls.perform(c.action), c.expected);
        // Compares the complete list in order, so an extra, missing or reordered call fails the
        // row even when the result is right.
        EXPECT_EQ(world.log.calls(), c.calls);
    }
}

// Leaves the audio, brightness, key, screen and desktop services unset, and loops over the list of
// actions instead of a table, so an action added to that list is checked here as well.
TEST(SystemControls, EveryControlAnswersWithNothingWired)
{
    QTemporaryDir emptyPath;
    SystemControlServices nothing;
    nothing.searchPath = emptyPath.path();
    nothing.processes = makeChildProcesses(); // the host's, which finds no xset there
    SystemControls controls(nothing);
    for (SystemAction action : allSystemActions()) {
        SCOPED_TRACE(rawValue(action).toStdString());
        // Display sleep is the exception because it has a fallback that needs no service: it looks
        // for xset on the search path and reports that it was not found. With screens wired, the
        // table above expects the DPMS reason in front of this one.
        const ActionResult expected = action == SystemAction::sleepDisplay
            ? unknown("Failed to sleep display: the xset command was not found on PATH")
            : unknown(commandTitle(action) + QStringLiteral(" is not available on this desktop"));
        EXPECT_EQ(controls.perform(action), expected);
    }
    // Named as the pickers name it here.
    EXPECT_EQ(controls.perform(SystemAction::spotlight), unknown("Search is not available on this desktop"));
}

} // namespace
} // namespace pm
