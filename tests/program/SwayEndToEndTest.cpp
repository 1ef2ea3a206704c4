// The whole program in a sway session, on the headless sway of
// scripts/ci-services (PARLOMATIC_CI_WAYLAND=1), with no X server: a spoken
// shortcut comes out as keys in the focused native window, through the
// compositor's virtual keyboard.

#include "program/SpokenShortcutOnWayland.h"
#include "support/SwaySession.h"

namespace pm::test {
namespace {

bool g_onSway = false;

TEST(SwayEndToEnd, ASpokenShortcutReachesTheFocusedNativeWindow)
{
    if (qEnvironmentVariableIsEmpty("PARLOMATIC_CI_WAYLAND_DISPLAY"))
        GTEST_SKIP() << "needs the headless sway of scripts/ci-services (PARLOMATIC_CI_WAYLAND=1)";
    ASSERT_TRUE(g_onSway) << "sway does not answer on PARLOMATIC_CI_SWAYSOCK";
    expectSpokenShortcutReachesNativeWindow({{"WAYLAND_DISPLAY", "SWAYSOCK", "XDG_SESSION_TYPE"},
        {{"XDG_CURRENT_DESKTOP", "sway"}}, "the compositor's virtual keyboard (Wayland)",
        {"The notch display is a surface of the compositor's overlay layer", "Window commands go through sway's IPC",
            "The pause shortcut is sway's to bind: the settings say how"}});
}

} // namespace
} // namespace pm::test

int main(int argc, char** argv) { return pm::test::runOnSway(argc, argv, &pm::test::g_onSway); }
