// The whole program in a Plasma Wayland session, on the headless KWin of
// scripts/ci-services (PARLOMATIC_CI_KWIN=1), with no X server: a spoken
// shortcut comes out as keys in the focused native window (wev), through
// KWin's fake input, which KWin gives the program as its installed desktop
// entry asks.

#include "program/SpokenShortcutOnWayland.h"
#include "support/KWinSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pm::test {
namespace {

bool g_onKWin = false;
QString g_why;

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

    // A Plasma session as its apps see it (this process's KWin session).
    expectSpokenShortcutReachesNativeWindow(
        {{"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"}, {},
            "KWin's fake input (Wayland)",
            {"The notch display is a surface of the compositor's overlay layer",
                "Window commands go through KWin's scripting over D-Bus",
                "The pause shortcut goes to KDE's global shortcuts (kglobalaccel)"}});
}

} // namespace
} // namespace pm::test

int main(int argc, char** argv)
{
    pm::test::grantTheProgram();
    return pm::test::runOnKWin(argc, argv, &pm::test::g_onKWin, &pm::test::g_why);
}
