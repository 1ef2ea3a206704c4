// The whole program in a Plasma Wayland session, on the headless KWin of
// scripts/ci-services (PARLOMATIC_CI_KWIN=1), with no X server: a spoken
// shortcut comes out as keys in the focused native window (wev), through
// KWin's fake input, which KWin gives the program as its installed desktop
// entry asks.

#include "core/Phrase.h"
#include "platform/pulse/PulseSupport.h"
#include "platform/wayland/EventClient.h"
#include "program/ProgramRun.h"
#include "support/KWinSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm::test {
namespace {

bool g_onKWin = false;
QString g_why;

constexpr std::uint16_t macKeyK = 40;

// The program's grant, as its installed entry has it but naming this build's
// program (KWin matches the executable's full path).
void grantTheProgram()
{
    const QString folder = qEnvironmentVariable("PARLOMATIC_CI_KWIN_APPLICATIONS");
    if (folder.isEmpty())
        return;
    QFile entry(QDir(folder).filePath(QStringLiteral("parlomatic-under-test.desktop")));
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Parlomatic\nExec=%1\n"
                               "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
                    .arg(QFileInfo(programPath()).canonicalFilePath())
                    .toUtf8());
}

TEST(KWinEndToEnd, ASpokenShortcutReachesTheFocusedNativeWindow)
{
    if (!KWinSession::configured())
        GTEST_SKIP() << "needs the headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1)";
    ASSERT_TRUE(g_onKWin) << g_why.toStdString();
    if (qEnvironmentVariableIsEmpty("PARLOMATIC_CI_MIC_FEED"))
        FAIL() << "no virtual microphone: run under eval \"$(scripts/ci-services start)\"";

    ProgramHome home;
    home.completeSetUp();
    home.writePhrases({Phrase::make(QUuid::createUuidV5(QUuid(), QStringLiteral("take screenshot")),
        QStringLiteral("take screenshot"),
        Action::shortcut(macKeyK, ModifierSet{ModifierSet::control(), ModifierSet::shift()}), true, 0, 0,
        QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), std::nullopt)});
    // A Plasma session as its apps see it (this process's KWin session), no X server.
    QProcessEnvironment env = home.environment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    for (const char* name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    ProgramRun program(home, env);
    ASSERT_TRUE(program.waitForLog(QStringLiteral("Keys go through KWin's fake input (Wayland)"), 30'000))
        << program.output().toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("Trigger model installed"), 60'000))
        << program.output().toStdString();
    // The rest of what it found on this desktop, as its log says at start.
    for (const char* line : {"The notch display is a surface of the compositor's overlay layer",
             "Window commands go through KWin's scripting over D-Bus",
             "The pause shortcut goes to KDE's global shortcuts (kglobalaccel)"})
        EXPECT_TRUE(program.hasLogged(QString::fromUtf8(line))) << line << "\n" << program.output().toStdString();

    // The user's app, in front of the program's windows.
    EventClient app(qEnvironmentVariable("WAYLAND_DISPLAY"));
    ASSERT_TRUE(app.waitForActivation()) << app.output().toStdString();
    app.skipSeen();

    Speaker speaker;
    const QString spoken = speaker.say(QStringLiteral("take screenshot"), QStringLiteral("utterance"));
    const QString padded = spoken + QStringLiteral(".padded.wav");
    const ToolRun sox = runTool(
        QStringLiteral("sox"), {spoken, padded, QStringLiteral("pad"), QStringLiteral("0.4"), QStringLiteral("0.6")});
    ASSERT_EQ(sox.exitCode, 0) << sox.err.toStdString();
    speaker.play(padded);

    ASSERT_TRUE(app.waitFor(key(KEY_K, false), 30'000)) << app.seenSinceSkip().toStdString() << "\n"
                                                        << program.output().toStdString();
    // K came with Control and Shift held.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(depressed: [0-9a-f]+: Shift Control)"))
                    .match(app.seenSinceSkip())
                    .hasMatch())
        << app.seenSinceSkip().toStdString();
}

} // namespace
} // namespace pm::test

int main(int argc, char** argv)
{
    pm::test::grantTheProgram();
    return pm::test::runOnKWin(argc, argv, &pm::test::g_onKWin, &pm::test::g_why);
}
