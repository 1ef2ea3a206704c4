/*
 * Runs real actions through the production action runner and checks what they leave behind: a PNG
 * in a folder, an image on the clipboard, an error text, a file touched by a script. The suite
 * prepares the environment and one application, the first test to run builds the runner, and later
 * tests share both. Each test goes through run(), which turns the runner's future into a plain
 * result.
 */
#include "actions/ActionErrorText.h"
#include "actions/DefaultActionRunner.h"
#include "actions/RealCGEventPoster.h"
#include "program/ProductionParts.h"
#include "support/QtTestApp.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in pm and not in the
// unnamed namespace below.
void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace {

ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

// The production runner on the test desktop of scripts/ci-services (Xvfb
// with openbox). Without that desktop the test fails: CI always has it.
class DesktopRunner : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::quietLogs();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        // Home and configuration of the test's own: screenshots land here.
        qputenv("HOME", home()->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home()->filePath(QStringLiteral(".config")).toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP"); // openbox has no desktop chords
        // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
        // static and outlast this function.
        static int argc = 1;
        static char name[] = "actions_desktop_runner_test";
        static char* argv[] = {name, nullptr};
        // Qt picks its platform plugin while the application is constructed, so this must be set
        // before the next line.
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = new QGuiApplication(argc, argv);
    }
    static QTemporaryDir* home()
    {
        static QTemporaryDir dir;
        return &dir;
    }

    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no X display: run under scripts/ci-services";
        ASSERT_NE(app, nullptr);
        if (!runner)
            runner = makeActionRunner(makeKeyPoster());
    }

    ActionResult run(const Action& action)
    {
        QFuture<ActionResult> f = runner->run(action, 0);
        EXPECT_TRUE(test::spinUntilFinished(f));
        // result() would block on an unfinished future. The timeout has already failed the test
        // above, so the success returned here can't hide it.
        return f.isFinished() ? f.result() : ActionResult::success();
    }

    static QGuiApplication* app;
    static std::unique_ptr<DefaultActionRunner> runner;
};

QGuiApplication* DesktopRunner::app = nullptr;
std::unique_ptr<DefaultActionRunner> DesktopRunner::runner;

TEST_F(DesktopRunner, AFullScreenshotIsAPngOfTheWholeScreenInThePicturesFolder)
{
    ASSERT_EQ(run(Action::systemControl(SystemAction::screenshotFull)), ActionResult::success());
    const QDir pictures(home()->filePath(QStringLiteral("Pictures")));
    const QStringList shots = pictures.entryList({QStringLiteral("Screenshot *.png")}, QDir::Files);
    // Exactly one match holds because the home is fresh for this process and no other test here
    // takes a full screenshot.
    ASSERT_EQ(shots.size(), 1) << pictures.path().toStdString();
    const QImage shot(pictures.filePath(shots.first()));
    EXPECT_EQ(shot.size(), QGuiApplication::primaryScreen()->virtualSize());
}

TEST_F(DesktopRunner, AScreenshotToTheClipboardIsThere)
{
    ASSERT_EQ(run(Action::systemControl(SystemAction::screenshotClipboard)), ActionResult::success());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QGuiApplication::primaryScreen()->virtualSize());
}

TEST_F(DesktopRunner, WhatThisDesktopLacksFailsNamingIt)
{
    EXPECT_EQ(run(Action::systemControl(SystemAction::emojiPicker)),
        unknown("Emoji Picker is not available on this desktop"));
    EXPECT_EQ(
        run(Action::windowAction(WindowAction::appExpose)), unknown("App Exposé is not available on this desktop"));
}

TEST_F(DesktopRunner, AMacroOfAWaitAndAScriptRunsToItsEnd)
{
    const QString marker = home()->filePath(QStringLiteral("macro-ran"));
    EXPECT_EQ(run(Action::macro({Action::wait(20), Action::appleScript(QStringLiteral("touch '%1'").arg(marker))})),
        ActionResult::success());
    // The file exists only if the step after the wait really ran, which the macro's reported
    // success alone would not show.
    EXPECT_TRUE(QFile::exists(marker));
}

} // namespace
} // namespace pm
