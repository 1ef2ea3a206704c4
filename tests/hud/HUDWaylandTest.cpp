/*
 * Checks in a real sway session that the pill lies above a full-screen window on each workspace
 * without taking the focus. The fixture stages the windows, the test passes sway's probes to a
 * shared expectation, and main hands over the flag that SetUp insists on.
 */
#include "OverlayScene.h"
#include "support/SwaySession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

bool g_onSway = false;

class HUDWaylandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_onSway) << "needs the headless sway of scripts/ci-services (PARLOMATIC_CI_WAYLAND=1)";
        below.show();
        ASSERT_TRUE(test::waitFor([&] { return test::SwaySession::focusedName() == below.windowTitle(); }));
        // The title finds the window because the wait above saw it focused.
        ASSERT_TRUE(test::SwaySession::command(QStringLiteral("[title=\"below the HUD\"] fullscreen enable")));
        hud = test::layerHUD(prefs, overlay);
        ASSERT_TRUE(hud) << "sway offers no layer shell";
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at an assertion before hud was made.
        if (hud)
            hud->collapse();
        test::SwaySession::command(QStringLiteral("workspace 1"));
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
    test::Below below;
    std::shared_ptr<LayerShellOverlay> overlay;
    std::unique_ptr<NotchHUDController> hud;
};

TEST_F(HUDWaylandTest, SitsAtTheTopAboveAFullScreenWindowOnEveryWorkspaceAndNeverTakesTheFocus)
{
    // Desktops count from 0, sway's workspaces from 1.
    const test::Compositor sway{&test::SwaySession::grab, &test::SwaySession::focusedName,
        [](int desktop) { return test::SwaySession::command(QStringLiteral("workspace %1").arg(desktop + 1)); }};
    test::expectOnTopOnEveryDesktopWithoutFocus(*hud, *overlay, below, sway);
}

} // namespace
} // namespace pm

int main(int argc, char** argv) { return pm::test::runOnSway(argc, argv, &pm::g_onSway); }
