// The whole program on the test desktop of scripts/ci-services: spoken
// triggers played into the virtual microphone come out as keys in a focused
// window, as an application launched, and a recorder holding the microphone
// pauses listening.

#include "core/Phrase.h"
#include "platform/linux/x11/Xlib.h"
#include "platform/pulse/PulseSupport.h"
#include "program/KeyWindowRun.h"
#include "program/ProgramRun.h"
#include "program/XProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>

namespace pm::test {
namespace {

constexpr std::uint16_t macKeyK = 40;
const QColor successGreen = QColor::fromRgbF(0.176, 0.816, 0.431);

Phrase phraseFor(const QString& trigger, const Action& action)
{
    return Phrase::make(QUuid::createUuidV5(QUuid(), trigger), trigger, action, true, 0, 0,
        QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), std::nullopt);
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PARLOMATIC_CI_MIC_FEED"))
            FAIL() << "no test desktop: run under eval \"$(scripts/ci-services start)\"";
        home.completeSetUp();
    }

    // Starts the program and waits until it hears the microphone with the
    // triggers' model, which is built after listening starts.
    void launch(const QList<Phrase>& phrases)
    {
        home.writePhrases(phrases);
        program = std::make_unique<ProgramRun>(home);
        ASSERT_TRUE(program->waitForLog(QStringLiteral("Listening started OK"), 30'000))
            << program->output().toStdString();
        ASSERT_TRUE(program->waitForLog(QStringLiteral("First audio buffer received"), 10'000))
            << program->output().toStdString();
        ASSERT_TRUE(program->waitForLog(QStringLiteral("Trigger model installed"), 30'000))
            << program->output().toStdString();
    }
    // As launch(), then a first utterance that is not a trigger, as a person
    // testing the microphone would.
    void start(const QList<Phrase>& phrases)
    {
        launch(phrases);
        if (HasFatalFailure())
            return;
        say(QStringLiteral("good morning, this is a quick test of the microphone"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("Final result, rotating"), 30'000))
            << program->output().toStdString();
    }
    // Spoken with a little silence around it, as a person pauses before and after.
    void say(const QString& text)
    {
        const QString spoken = speaker.say(text, QStringLiteral("utterance%1").arg(++m_utterances));
        const QString padded = spoken + QStringLiteral(".padded.wav");
        const ToolRun sox = runTool(QStringLiteral("sox"),
            {spoken, padded, QStringLiteral("pad"), QStringLiteral("0.4"), QStringLiteral("0.6")});
        ASSERT_EQ(sox.exitCode, 0) << sox.err.toStdString();
        speaker.play(padded);
    }

    ProgramHome home;
    std::unique_ptr<ProgramRun> program;
    Speaker speaker;

private:
    int m_utterances = 0;
};

TEST_F(EndToEnd, ASpokenShortcutTypesItsKeysAndTheDisplayShowsSuccess)
{
    start({phraseFor(QStringLiteral("take screenshot"),
        Action::shortcut(macKeyK, ModifierSet{ModifierSet::control(), ModifierSet::shift()}))});
    KeyWindowRun window;
    ASSERT_TRUE(window.waitReady());

    say(QStringLiteral("take screenshot"));
    const auto key = window.waitForPress(QStringLiteral("k"), 30'000);
    ASSERT_TRUE(key) << program->output().toStdString();
    EXPECT_EQ(key->state & (ControlMask | ShiftMask), unsigned(ControlMask | ShiftMask));

    // The success stage: the green check in the pill, kept as a picture.
    QImage shot;
    const bool green = QTest::qWaitFor(
        [&] {
            const auto hud = findWindow(QStringLiteral("Parlomatic HUD"));
            if (!hud)
                return false;
            shot = grabScreen(hud->frame);
            return containsColor(shot, successGreen);
        },
        5000);
    if (!shot.isNull())
        shot.save(QStringLiteral(E2E_ARTIFACTS "/e2e-success.png"));
    EXPECT_TRUE(green) << "no success mark on the display; see " E2E_ARTIFACTS "/e2e-success.png";
}

// Nothing is said before the trigger: the session that listening began with,
// before the triggers' model was built, hears it.
TEST_F(EndToEnd, TheFirstPhraseSaidAfterLaunchFires)
{
    launch(
        {phraseFor(QStringLiteral("take screenshot"), Action::shortcut(macKeyK, ModifierSet{ModifierSet::control()}))});
    KeyWindowRun window;
    ASSERT_TRUE(window.waitReady());

    say(QStringLiteral("take screenshot"));
    const auto key = window.waitForPress(QStringLiteral("k"), 30'000);
    ASSERT_TRUE(key) << program->output().toStdString();
    EXPECT_EQ(key->state & ControlMask, unsigned(ControlMask));
}

TEST_F(EndToEnd, ASpokenLaunchStartsTheApplication)
{
    // A test application, known only through a desktop entry of this home.
    QDir().mkpath(home.dataHome() + QStringLiteral("/applications"));
    QFile entry(home.dataHome() + QStringLiteral("/applications/pm-e2e-app.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=E2E App\nExec=" PM_TEST_WINDOW
                " --class PmE2EApp --title e2e-launched\nStartupWMClass=PmE2EApp\n");
    entry.close();

    start({phraseFor(QStringLiteral("launch the test app"), Action::openApp(QStringLiteral("pm-e2e-app")))});
    say(QStringLiteral("launch the test app"));
    std::optional<SeenWindow> launched;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            launched = findWindowByClass(QStringLiteral("PmE2EApp"));
            return launched.has_value();
        },
        30'000))
        << program->output().toStdString();
    if (launched && launched->pid > 0)
        kill(static_cast<pid_t>(launched->pid), SIGTERM);
}

TEST_F(EndToEnd, AnotherRecorderOnTheMicrophonePausesListening)
{
    start({phraseFor(QStringLiteral("take screenshot"), Action::shortcut(macKeyK, ModifierSet{}))});
    QProcess recorder;
    recorder.start(
        QStringLiteral("parecord"), {QStringLiteral("--device=pm_virtual_mic"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(recorder.waitForStarted());
    EXPECT_TRUE(program->waitForLog(QStringLiteral("Another process records: pausing listening"), 10'000))
        << program->output().toStdString();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("Listening stopped"), 5000));
    recorder.kill();
    recorder.waitForFinished();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("The other recording ended: resuming listening"), 10'000))
        << program->output().toStdString();
}

} // namespace
} // namespace pm::test
