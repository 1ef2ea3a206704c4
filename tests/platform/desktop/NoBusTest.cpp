#include "platform/DesktopServices.h"
#include "platform/linux/desktop/LogindBacklight.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

// A session with no D-Bus at all: every service says which bus is missing.
// Runs in a process of its own, because a process connects to each bus once.
class NoBus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::ensureQtApp();
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/parlomatic-test-bus");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/parlomatic-test-bus");
        qputenv("PATH", "/nonexistent");
    }
};

TEST_F(NoBus, EveryServiceNamesTheMissingBus)
{
    EXPECT_EQ(makeRadios()->bluetoothPowered().error(), QStringLiteral("BlueZ is not reachable: no system bus"));
    EXPECT_EQ(
        makeRadios()->setWifiEnabled(true).error(), QStringLiteral("NetworkManager is not reachable: no system bus"));
    EXPECT_EQ(makeScreenLocker()->lockScreen().error(),
        QStringLiteral("The screen saver service is not reachable: no session bus; logind is not reachable: no "
                       "system bus"));
    EXPECT_EQ(LogindBacklight::writeThroughLogind(QStringLiteral("intel_backlight"), 3).error(),
        QStringLiteral("logind is not reachable: no system bus"));
    EXPECT_EQ(makeDesktopSettings()->darkMode().error(),
        QStringLiteral("no color-scheme setting: the gsettings command was not found on PATH; The desktop portal is "
                       "not reachable: no session bus"));
}

} // namespace
} // namespace pm
