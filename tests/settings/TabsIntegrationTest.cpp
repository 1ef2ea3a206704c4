// The settings pages on the real parts under scripts/ci-services: the XDG
// autostart entry, the global shortcut on the X display pressed through
// XTest, an update feed on loopback and xdg-email as a program on PATH.

#include "actions/KeyMap.h"
#include "app/AppFakes.h"
#include "app/GlobalPauseShortcut.h"
#include "app/PreferenceCatalog.h"
#include "app/UpdateController.h"
#include "base/Clock.h"
#include "base/Preferences.h"
#include "base/XdgSandbox.h"
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMText.h"
#include "platform/ChildProcess.h"
#include "platform/LoginItem.h"
#include "platform/MailComposer.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "platform/linux/x11/Xlib.h"
#include "settings/AdvancedTab.h"
#include "settings/GeneralTab.h"
#include "settings/PermissionsTab.h"
#include "support/LoopbackServer.h"
#include "support/QtTestApp.h"
#include "support/ReadOnlyFolder.h"
#include "support/X11TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pm {
namespace {

// Presses keys as a user would, through XTest on a connection of its own.
class Keyboard {
public:
    // Gives a null display when no X server answers, so a test checks display() before it sends a
    // key.
    Keyboard() : m_display(XOpenDisplay(nullptr)) {}
    ~Keyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display* display() const { return m_display; }
    // A keysym names a key here, not a character: XK_P finds the P key and no Shift is pressed for
    // it.
    int code(KeySym sym) const { return XKeysymToKeycode(m_display, sym); }
    // Holds the modifiers down around one press and release of the key, so the X server reports
    // the key with those modifiers in its state. They are released again at the end, or they would
    // colour whatever is pressed next.
    void chord(std::initializer_list<KeySym> modifiers, KeySym key)
    {
        for (KeySym m : modifiers)
            press(m, true);
        press(key, true);
        press(key, false);
        for (KeySym m : modifiers)
            press(m, false);
    }

    // Runs the event loop until no client holds the keyboard (our own grab
    // succeeds, and is given back at once).
    bool waitUntilFree()
    {
        // The wait has to turn the event loop, because the grab being waited for may belong to a
        // widget of this same program, which lets go of it there.
        return QTest::qWaitFor(
            [this] {
                const int grabbed = XGrabKeyboard(
                    m_display, DefaultRootWindow(m_display), x11::xlibFalse, GrabModeAsync, GrabModeAsync, CurrentTime);
                // X gives the keyboard to one client at a time, so a refusal means that another
                // connection still has it.
                if (grabbed != GrabSuccess)
                    return false;
                XUngrabKeyboard(m_display, CurrentTime);
                // Sends the ungrab and waits until the server has handled it; otherwise the next
                // chord could still go to this connection.
                XSync(m_display, x11::xlibFalse);
                return true;
            },
            5000);
    }

    // One notch of the wheel away from the user, with the pointer at `at`.
    void wheelDownAt(QPoint at)
    {
        // Screen -1 means the screen the pointer is on. The pointer has to move first, since X
        // sends a button event to the window under it.
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), 0);
        // X reports the wheel as buttons: a press and a release of button 5 make one notch down.
        for (const int down : {x11::xlibTrue, x11::xlibFalse})
            XTestFakeButtonEvent(m_display, 5, down, 0);
        XSync(m_display, x11::xlibFalse);
    }

private:
    void press(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, static_cast<unsigned>(code(sym)), down ? x11::xlibTrue : x11::xlibFalse, 0);
        // Waits for the server after each key, so the presses arrive in the order they were sent
        // and none stays in the output buffer.
        XSync(m_display, x11::xlibFalse);
    }
    Display* m_display;
};

// Gives each test its own XDG folders and preferences file, so that autostart entries and crash
// folders are written away from the user's own. The members are built in the order they are
// declared: `m_prefs` takes its path from `m_dir` and must stay below it.
class TabsIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies may count on a
        // display.
        if (!test::x11DisplayAnswered())
            FAIL() << "no X display: run under eval \"$(scripts/ci-services start)\"";
        ASSERT_TRUE(m_sandbox.isValid());
        // Gives the keys their default values without storing them: contains() stays false until
        // something is written.
        catalog::registerDefaults(m_prefs);
    }
    // The window is activated as well as shown, because keys sent through the X server go to the
    // window with the focus. The wait is needed as the window system maps the window in its own
    // time.
    template <typename Page>
    void showPage(Page* page)
    {
        page->resize(640, 600);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    }

    test::XdgSandbox m_sandbox;
    QTemporaryDir m_dir;
    Preferences m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
};

// Follows one switch through on, off and a failed on. The switch and the file are checked together
// after each click, since the page should show what the system really holds.
TEST_F(TabsIntegrationTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    const std::unique_ptr<LoginItem> login = makeLoginItem();
    const QString entry = m_sandbox.configHome() + QStringLiteral("/autostart/" PARLOMATIC_APP_ID ".desktop");
    // The page borrows the login item, which is declared first and so outlives it. No updater is
    // given, as this test doesn't touch that row.
    auto page = std::make_unique<GeneralPage>(m_prefs, login.get(), nullptr);
    showPage(page.get());
    PMInlineToggle* toggle = page->launchAtLoginSwitch();
    ASSERT_FALSE(toggle->isChecked());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(toggle->isChecked());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The entry has to name the running program, or logging in would start something else.
    EXPECT_TRUE(file.readAll().contains(QCoreApplication::applicationFilePath().toUtf8()));
    file.close();

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(toggle->isChecked());

    // A config folder that cannot be written: the switch stays off, and the
    // failure is shown.
    const test::ReadOnlyFolder readOnly(m_sandbox.configHome() + QStringLiteral("/autostart"));
    // The switch is off again at this point, so this click asks for the entry to be written, into
    // a folder that now refuses it.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(page->loginAnswer()->isVisible());
    EXPECT_TRUE(page->loginAnswer()->text().contains(QStringLiteral("autostart")))
        << page->loginAnswer()->text().toStdString();
}

// A page scrolled with the wheel once passed over the hold-off slider and
// moved the stored hold-off; now the page scrolls on, unless the user put the
// focus on the slider.
TEST_F(TabsIntegrationTest, TheWheelOverTheHoldOffSliderScrollsTheAdvancedPage)
{
    Keyboard pointer;
    ASSERT_NE(pointer.display(), nullptr);
    auto page = std::make_unique<AdvancedPage>(m_prefs, nullptr);
    page->resize(640, 420);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto* column = page->findChild<QScrollArea*>();
    ASSERT_NE(column, nullptr);
    QScrollBar* bar = column->verticalScrollBar();
    // Without something to scroll, the wheel would have no visible effect and the checks below
    // would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    QSlider* slider = page->holdOffSlider();
    // Worked out anew at each call, because the slider moves on the screen when the page scrolls.
    auto onSlider = [&] { return slider->mapToGlobal(slider->rect().center()); };

    pointer.wheelDownAt(onSlider());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 5000)) << "the page did not scroll";
    // The default of 250 doesn't count as stored, so a present key would mean that the wheel had
    // written one.
    EXPECT_FALSE(m_prefs.contains(catalog::prefixHoldOffMs.name())) << "the hold-off changed";

    // A widget that already has the focus gets no new focus event. Dropping the focus first lets
    // the Tab reason reach the slider.
    slider->clearFocus();
    slider->setFocus(Qt::TabFocusReason);
    // Kept to show below that the second notch went to the slider alone and did not scroll the
    // page as well.
    const int scrolled = bar->value();
    pointer.wheelDownAt(onSlider());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_prefs.contains(catalog::prefixHoldOffMs.name()); }, 5000));
    EXPECT_NE(m_prefs.intValue(catalog::prefixHoldOffMs.name()), 250);
    EXPECT_EQ(bar->value(), scrolled);
}

// Goes the whole way from a recorded chord to the action it starts: the recorder stores the
// shortcut, the grabber registers it with the X server, and the same chord pressed again calls the
// toggle without a restart.
TEST_F(TabsIntegrationTest, TheRecordedGlobalPauseShortcutTogglesListeningAtOnce)
{
    Keyboard keys;
    ASSERT_NE(keys.display(), nullptr);
    bool listening = false;
    int toggles = 0;
    // The callback refers to the two locals above, and the page below holds a pointer to this
    // object, so the order of declaration keeps each alive as long as it is used.
    GlobalPauseShortcut shortcut(m_prefs, std::make_unique<X11HotKeyGrabber>(&keymap::evdevForMacKey), [&] {
        listening = !listening;
        ++toggles;
    });
    auto page = std::make_unique<AdvancedPage>(m_prefs, &shortcut);
    showPage(page.get());
    ShortcutRecorder* recorder = page->recorder();

    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    keys.chord({XK_Control_L, XK_Alt_L}, XK_P);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->isRecording(); }, 5000));
    // 35 is the stored code of the P key, and Alt is stored as the option flag.
    const HotKey ctrlAltP{35, HotKey::controlFlag | HotKey::optionFlag};
    EXPECT_EQ(catalog::globalPauseShortcut.read(m_prefs), ctrlAltP);
    EXPECT_EQ(shortcut.registered(), ctrlAltP);
    EXPECT_EQ(page->shortcutAnswer()->text(), QStringLiteral("Registered with the X server."))
        << "the page says what holds it";

    // The recorder's keyboard grab ends when the program's event loop next
    // turns, as it does before any user could press again; a chord sent
    // before that would still go to the recorder, not to the new grab.
    ASSERT_TRUE(keys.waitUntilFree());
    keys.chord({XK_Control_L, XK_Alt_L}, XK_P);
    // Waits on the counter, since `listening` is back at false after two presses and could not
    // tell them from none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggles == 1; }, 5000));
    EXPECT_TRUE(listening);
    keys.chord({XK_Control_L, XK_Alt_L}, XK_P);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggles == 2; }, 5000));
    EXPECT_FALSE(listening);
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Ctrl+Alt+P"));
}

// The foreign grab is in place before the recorder stores its chord. X lets one client hold a
// given key and modifier combination on a window, so the registration that follows is refused.
TEST_F(TabsIntegrationTest, ACombinationAnotherProgramHoldsIsReported)
{
    Keyboard keys;
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // Another client holds Ctrl+Alt+O on the root window.
    const int keycode = XKeysymToKeycode(other, XK_O);
    XGrabKey(
        other, keycode, ControlMask | Mod1Mask, DefaultRootWindow(other), x11::xlibFalse, GrabModeAsync, GrabModeAsync);
    // Makes sure the server has the grab before the page asks for the same one.
    XSync(other, x11::xlibFalse);

    int toggles = 0;
    GlobalPauseShortcut shortcut(
        m_prefs, std::make_unique<X11HotKeyGrabber>(&keymap::evdevForMacKey), [&] { ++toggles; });
    auto page = std::make_unique<AdvancedPage>(m_prefs, &shortcut);
    showPage(page.get());
    QTest::mouseClick(page->recorder(), Qt::LeftButton);
    ASSERT_TRUE(page->recorder()->isRecording());
    keys.chord({XK_Control_L, XK_Alt_L}, XK_O);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->recorder()->isRecording(); }, 5000));
    // The chord was recorded, yet registering it failed; the two steps have separate results.
    EXPECT_FALSE(shortcut.status());
    EXPECT_TRUE(page->shortcutAnswer()->isVisible());
    EXPECT_TRUE(page->shortcutAnswer()->text().contains(QStringLiteral("taken by another program")))
        << page->shortcutAnswer()->text().toStdString();
    // Neither recording the chord nor the refused registration may pause or resume listening.
    EXPECT_EQ(toggles, 0);
    XCloseDisplay(other);
}

// Runs one page through four replies, so each answer also has to replace the one before it. The
// program counts as version 0.1.0: a feed with 0.2.0 offers an update, one with 0.1.0 does not,
// and a server error or a version that is no number is told as a failure.
TEST_F(TabsIntegrationTest, CheckNowShowsEachAnswerOfTheFeed)
{
    test::LoopbackServer feed;
    feed.contentType = "application/json";
    m_prefs.setValue(catalog::updateFeedURL.name(), QString(feed.address() + QStringLiteral("/feed.json")));
    UpdateController updates(m_prefs, QVersionNumber(0, 1, 0), QtScheduler::instance());
    auto page = std::make_unique<GeneralPage>(m_prefs, nullptr, &updates);
    showPage(page.get());
    const struct {
        int status;
        QByteArray body;
        const char* answer;
    } cases[] = {
        {200, R"({"version":"0.2.0","url":"https://x.example/0.2.0"})",
            "Version 0.2.0 is available: https://x.example/0.2.0"},
        {200, R"({"version":"0.1.0"})", "Parlomatic is up to date (the latest version is 0.1.0)."},
        {500, "oops", "The update check failed"},
        {200, R"({"version":"<b>9</b>"})", "The update feed names no version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The reply is set before the click, because the click starts the request.
        feed.status = c.status;
        feed.body = c.body;
        QTest::mouseClick(page->checkNowButton(), Qt::LeftButton);
        // Shown as soon as the click returns. It also replaces the last answer, so the wait below
        // can't end on an old text.
        EXPECT_EQ(page->updateAnswer()->text(), QStringLiteral("Checking…"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return page->updateAnswer()->text() != QStringLiteral("Checking…"); }, 10000));
        // Compares the beginning, as an error may go on with details after these words.
        EXPECT_TRUE(page->updateAnswer()->text().startsWith(QString::fromUtf8(c.answer)))
            << page->updateAnswer()->text().toStdString();
    }
}

// Checks the real child process and its exact arguments, which a fake composer can't show. No
// opener is given, so the way through the mail program is the one being tested.
TEST_F(TabsIntegrationTest, TheCrashMailRunsXdgEmailWithTheReportAttached)
{
    // A stand-in xdg-email on PATH that writes down its arguments, one a line.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString argsFile = m_dir.filePath(QStringLiteral("xdg-email.args"));
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile tool(bin + QStringLiteral("/xdg-email"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    // The %1 is filled in by arg(), while printf's %s is left for the shell. One argument a line
    // is enough here, as none of the expected ones contains a line break.
    tool.write(
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n").arg(argsFile).toUtf8());
    // Linux refuses to run a file that is still open for writing, so it is closed before the page
    // can start it.
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    // Put in front of the old PATH, so this tool is found before an installed xdg-email while the
    // script's shell still finds its own programs.
    qputenv("PATH", bin.toUtf8() + ':' + savedPath);

    const QString crashes = m_sandbox.dataHome() + QStringLiteral("/Parlomatic/crashes");
    ASSERT_TRUE(QDir().mkpath(crashes));
    QFile report(crashes + QStringLiteral("/crash-2026-12-17T08-00-00Z.log"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.close();

    test::FakePermissionState state;
    const auto manager = test::makePermissionManager(state);
    const std::unique_ptr<MailComposer> mail = makeMailComposer(makeChildProcesses());
    auto page = std::make_unique<PermissionsTabContent>(
        PermissionsTabContent::Services{*manager, mail.get(), nullptr, QStringLiteral("help@x.example"), crashes});
    showPage(page.get());
    bool handled = false;
    QObject::connect(page.get(), &PermissionsTabContent::crashLogHandled, [&] { handled = true; });
    QTest::mouseClick(page->sendCrashLogButton(), Qt::LeftButton);
    // The changed PATH has to last until the page reports that it is done, as the tool is looked
    // up on the way there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }, 10000));
    qputenv("PATH", savedPath);

    QFile args(argsFile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The order matters as well: the options come first, each followed by its value, and the
    // recipient stands last.
    EXPECT_EQ(got,
        (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Parlomatic crash log"),
            QStringLiteral("--attach"), QFileInfo(report).canonicalFilePath(), QStringLiteral("help@x.example")}));
    EXPECT_TRUE(page->crashAnswer()->text().contains(QStringLiteral("mail program")));
}

} // namespace
} // namespace pm
