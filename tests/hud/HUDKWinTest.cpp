/*
 * Checks the display on a running KWin session, over a full-screen window that holds the focus.
 * main lets runOnKWin fill in two globals, SetUp reads them and brings up the window and then the
 * HUD, and the test hands KWin's operations to a shared check.
 */
#include "OverlayScene.h"
#include "platform/linux/desktop/KWinWindowSystem.h"
#include "support/KWinSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

bool g_onKWin = false;
QString g_why;

class HUDKWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::KWinSession::configured())
            GTEST_SKIP() << "needs the headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1)";
        ASSERT_TRUE(g_onKWin) << g_why.toStdString();
        below.showFullScreen();
        // A window gets the focus some time after it is shown, so this waits until KWin names it
        // as active before the HUD is created.
        ASSERT_TRUE(test::waitFor([&] { return test::KWinSession::activeTitle() == below.windowTitle(); }));
        hud = test::layerHUD(prefs, overlay);
        ASSERT_TRUE(hud) << "KWin offers no layer shell";
    }

    void TearDown() override
    {
        // TearDown also runs after a skip or a failure in SetUp, when hud is still null.
        if (hud)
            hud->collapse();
        // The desktop switch outlasts the test in the session, so the next one would otherwise
        // start on the desktop left here.
        if (g_onKWin)
            windows.setCurrentDesktop(0);
    }

    // Members are destroyed in reverse order: the HUD goes before the overlay and preferences, and
    // the folder outlives the preferences whose file is in it.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
    test::Below below;
    KWinWindowSystem windows;
    std::shared_ptr<LayerShellOverlay> overlay;
    std::unique_ptr<NotchHUDController> hud;
};

// KWin 5.27 offers the layer shell, so the display is a layer there as on sway.
TEST_F(HUDKWinTest, SitsAtTheTopAboveAFullScreenWindowOnEveryDesktopAndNeverTakesTheFocus)
{
    const test::Compositor kwin{&test::KWinSession::grab, &test::KWinSession::activeTitle,
        [this](int desktop) { return bool(windows.setCurrentDesktop(desktop)); }};
    test::expectOnTopOnEveryDesktopWithoutFocus(*hud, *overlay, below, kwin);
}

} // namespace
} // namespace pm

int main(int argc, char** argv) { return pm::test::runOnKWin(argc, argv, &pm::g_onKWin, &pm::g_why); }
