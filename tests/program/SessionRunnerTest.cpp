#include "SessionRunnerEnv.h"
#include "program/ProductionParts.h"
#include "support/AppsSandbox.h"
#include "support/BacklightProperty.h"
#include "support/X11TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <signal.h>

namespace pm {
namespace {

using test::unknown;

bool machineHasBacklight()
{
    return !QDir(QStringLiteral("/sys/class/backlight"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)
                .isEmpty();
}

// The application's runner (every desktop part of this build) on the test
// desktop and the private sound server of scripts/ci-services.
class SessionRunner : public ::testing::Test {
protected:
    static void SetUpTestSuite() { started = test::startSessionApp("actions_session_runner_test"); }

    void SetUp() override
    {
        ASSERT_TRUE(started);
        ASSERT_TRUE(test::haveX11Desktop());
        ASSERT_TRUE(sound.present()) << "no private sound server: run under scripts/ci-services";
        if (!runner)
            runner = makeActionRunner(makeKeyPoster());
        ws = makeWindowSystem();
        sound.set(50, false, false);
    }
    void TearDown() override
    {
        if (sound.present())
            sound.set(100, false, false);
    }

    ActionResult run(const Action& action) { return test::runToEnd(*runner, action); }
    ActionResult run(SystemAction action) { return run(Action::systemControl(action)); }

    static testing::AssertionResult started;
    static std::unique_ptr<DefaultActionRunner> runner;
    test::SoundServer sound;
    std::unique_ptr<WindowSystem> ws;
};

testing::AssertionResult SessionRunner::started = testing::AssertionFailure();
std::unique_ptr<DefaultActionRunner> SessionRunner::runner;

TEST_F(SessionRunner, VolumeStepsAndMuteActOnTheDefaultSink)
{
    // 65536 is 100 %; a step is a sixteenth of it.
    struct Step {
        SystemAction action;
        int volume;
        bool muted;
    };
    const Step steps[] = {
        {SystemAction::volumeUp, 36864, false},
        {SystemAction::volumeUp, 40960, false},
        {SystemAction::volumeDown, 36864, false},
        {SystemAction::volumeDown, 32768, false},
        {SystemAction::volumeMute, 32768, true},
        {SystemAction::volumeDown, 28672, true},
        {SystemAction::volumeMute, 28672, false},
    };
    ASSERT_EQ(sound.sinkVolume(), 32768);
    for (const Step& s : steps) {
        SCOPED_TRACE(rawValue(s.action).toStdString());
        ASSERT_EQ(run(s.action), ActionResult::success());
        EXPECT_EQ(sound.sinkVolume(), s.volume);
        EXPECT_EQ(sound.sinkMuted(), s.muted);
        EXPECT_FALSE(sound.sourceMuted());
    }
}

TEST_F(SessionRunner, MicrophoneMuteActsOnTheDefaultSourceOnly)
{
    ASSERT_EQ(run(SystemAction::micMute), ActionResult::success());
    EXPECT_TRUE(sound.sourceMuted());
    EXPECT_FALSE(sound.sinkMuted());
    EXPECT_EQ(sound.sinkVolume(), 32768);
    ASSERT_EQ(run(SystemAction::micMute), ActionResult::success());
    EXPECT_FALSE(sound.sourceMuted());
}

TEST_F(SessionRunner, BrightnessWithoutAnyBacklightFailsNamingWhatIsMissing)
{
    if (machineHasBacklight())
        GTEST_SKIP() << "this machine has a kernel backlight; the test needs a display without one, as CI has";
    for (SystemAction action : {SystemAction::brightnessUp, SystemAction::brightnessDown}) {
        EXPECT_EQ(run(action),
            unknown(title(action)
                + QStringLiteral(" is not available on this desktop: no backlight device in /sys/class/backlight; "
                                 "no output has a Backlight property")));
    }
}

TEST_F(SessionRunner, BrightnessFallsBackToTheDisplaysBacklightProperty)
{
    if (machineHasBacklight())
        GTEST_SKIP() << "this machine has a kernel backlight, which comes first";
    test::BacklightProperty property("Backlight", 7, 0, 15);
    ASSERT_TRUE(property.ok());
    ASSERT_EQ(run(SystemAction::brightnessUp), ActionResult::success());
    EXPECT_EQ(property.value(), 8) << "fifteen levels: a step is one level";
    ASSERT_EQ(run(SystemAction::brightnessDown), ActionResult::success());
    ASSERT_EQ(run(SystemAction::brightnessDown), ActionResult::success());
    EXPECT_EQ(property.value(), 6);
}

// The catalogues on this desktop: every command either does its work or
// fails with a text that names it; none hangs or claims work it did not do.
TEST_F(SessionRunner, EveryCatalogueCommandRunsOrFailsNamingIt)
{
    enum class Here { runs, lacks, failsNaming };
    struct Expect {
        Here here;
        QString prefix = {}; // failsNaming: how the text begins; empty: the title
    };
    const auto expectFor = [](SystemAction a) -> Expect {
        switch (a) {
        case SystemAction::brightnessUp:
        case SystemAction::brightnessDown:
        case SystemAction::doNotDisturb: // no notification server on the test bus
        case SystemAction::bluetoothToggle: // no system bus: BlueZ and
        case SystemAction::wifiToggle: // NetworkManager are out of reach
        case SystemAction::lockScreen: // no screen saver service, no logind
            return {Here::failsNaming};
        case SystemAction::darkModeToggle: // no settings backend that keeps it
            return {Here::failsNaming, QStringLiteral("Dark mode toggle failed: ")};
        case SystemAction::screenshotSelection: // openbox has none of these chords
        case SystemAction::screenRecording:
        case SystemAction::emojiPicker:
        case SystemAction::spotlight:
        case SystemAction::forceQuit:
        case SystemAction::cycleWindows:
            return {Here::lacks};
        default:
            return {Here::runs};
        }
    };
    const auto check = [](const QString& what, const ActionResult& r, const Expect& e) {
        SCOPED_TRACE(what.toStdString());
        switch (e.here) {
        case Here::runs:
            EXPECT_EQ(r, ActionResult::success());
            break;
        case Here::lacks:
            EXPECT_EQ(r, unknown(what + QStringLiteral(" is not available on this desktop")));
            break;
        case Here::failsNaming: {
            ASSERT_FALSE(r.isSuccess());
            const auto* error = r.error->as<action_errors::Unknown>();
            ASSERT_NE(error, nullptr) << describe(r).toStdString();
            EXPECT_TRUE(error->message.startsWith(e.prefix.isEmpty() ? what : e.prefix))
                << error->message.toStdString();
            break;
        }
        }
    };

    test::TestWindows windows;
    for (WindowAction a : allWindowActions()) {
        // A window of its own in front, for the commands that act on one.
        const auto front = windows.open(QStringLiteral("PmCatalogue") + rawValue(a));
        ASSERT_EQ(front.size(), 1u);
        ASSERT_TRUE(test::waitUntil([&] { return ws->activeWindow().value() == front[0]; }));
        const ActionResult r = run(Action::windowAction(a));
        if (a == WindowAction::missionControl || a == WindowAction::appExpose)
            check(title(a), r, {Here::lacks});
        else if (a == WindowAction::unminimizeLast) // nothing of this test is minimised
            EXPECT_EQ(r, unknown(QStringLiteral("No minimized windows found")));
        else
            check(title(a), r, {Here::runs});
        // Back to where the other tests expect the desktop.
        if (a == WindowAction::showDesktop) {
            ASSERT_EQ(run(Action::windowAction(a)), ActionResult::success());
        }
        if (a == WindowAction::nextDesktop) {
            ASSERT_EQ(run(Action::windowAction(WindowAction::prevDesktop)), ActionResult::success());
        }
        windows.endAll();
    }
    for (SystemAction a : allSystemActions())
        check(title(a), run(a), expectFor(a));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The keys of openAppThenShortcut reach the application, launched or
// already running behind another window, and never the window in front.
TEST_F(SessionRunner, OpenAppThenShortcutTypesIntoTheApplication)
{
    test::AppsSandbox box;
    QTemporaryDir dir;
    const QString appKeys = dir.filePath(QStringLiteral("app-keys"));
    const QString coverKeys = dir.filePath(QStringLiteral("cover-keys"));
    box.writeApp(box.userApps(), "org.parlomatic.KeyApp.desktop",
        QStringLiteral("\"%1\" --class PmKeyApp --keys \"%2\"").arg(QStringLiteral(PM_TEST_WINDOW), appKeys).toUtf8(),
        "StartupWMClass=PmKeyApp\n");
    struct EndApp {
        WindowSystem& ws;
        ~EndApp()
        {
            for (const ClientWindow& w : test::windowsOf(ws, QStringLiteral("PmKeyApp")))
                if (w.pid > 0)
                    ::kill(pid_t(w.pid), SIGTERM);
        }
    } endApp{*ws};
    test::TestWindows windows;
    const QByteArray keyA = "38\n"; // the A key: evdev 30, X keycode 38
    const Action typeA = Action::openAppThenShortcut(QStringLiteral("org.parlomatic.KeyApp"), Shortcut{0, {}});

    // Launched: the keys wait for its window.
    ASSERT_EQ(run(typeA), ActionResult::success());
    EXPECT_TRUE(test::waitUntil([&] { return readAll(appKeys) == keyA; })) << readAll(appKeys).toStdString();

    // Running, with another window in front: brought forward first.
    const auto cover = windows.open(QStringLiteral("PmCover"), 1, {QStringLiteral("--keys"), coverKeys});
    ASSERT_EQ(cover.size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return ws->activeWindow().value() == cover[0]; }));
    ASSERT_EQ(run(typeA), ActionResult::success());
    EXPECT_TRUE(test::waitUntil([&] { return readAll(appKeys) == keyA + keyA; })) << readAll(appKeys).toStdString();
    EXPECT_EQ(readAll(coverKeys), QByteArray());
}

// Scripts, the Shortcuts tool and launches wait in child processes and
// worker threads: the main thread's event loop turns all the while. Each
// program here waits for a file that only the main thread makes, from its
// event loop, once run() has returned; a runner that waited on the main
// thread would never see it end.
TEST_F(SessionRunner, TheMainThreadRunsWhileALaunchAScriptOrAToolWaits)
{
    test::AppsSandbox box;
    QTemporaryDir dir;
    const QString go = dir.filePath(QStringLiteral("go"));
    box.writeApp(box.userApps(), "org.parlomatic.LateApp.desktop",
        QStringLiteral("/bin/sh -c \"while [ ! -e '%1' ]; do sleep 0.02; done; exec '%2' --class PmLate\"")
            .arg(go, QStringLiteral(PM_TEST_WINDOW))
            .toUtf8(),
        "StartupWMClass=PmLate\n");
    // The Shortcuts tool, first on PATH for this test.
    QFile tool(dir.filePath(QStringLiteral("shortcuts")));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.02; done\n").arg(go).toUtf8());
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + ':' + path);
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restorePath{path};

    struct EndLaunched {
        WindowSystem& ws;
        ~EndLaunched()
        {
            for (const ClientWindow& w : test::windowsOf(ws, QStringLiteral("PmLate")))
                if (w.pid > 0)
                    ::kill(pid_t(w.pid), SIGTERM);
        }
    } endLaunched{*ws};
    const Action actions[] = {
        Action::openApp(QStringLiteral("org.parlomatic.LateApp")),
        Action::appleScript(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done").arg(go)),
        Action::runShortcut(QStringLiteral("Lights")),
    };
    for (const Action& action : actions) {
        QFile::remove(go);
        QFuture<ActionResult> f = runner->run(action, 0);
        EXPECT_FALSE(f.isFinished());
        QTimer::singleShot(0, [&] { QFile(go).open(QIODevice::WriteOnly); });
        ASSERT_TRUE(test::spinUntilFinished(f));
        EXPECT_EQ(f.result(), ActionResult::success());
    }
}

} // namespace
} // namespace pm
