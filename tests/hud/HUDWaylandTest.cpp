#include "HUDFakes.h"
#include "WaitFor.h"
#include "base/Preferences.h"
#include "hud/NotchHUDController.h"
#include "platform/linux/wayland/LayerShellOverlay.h"
#include "support/SwaySession.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace pm {
namespace {

bool g_onSway = false;

using test::waitFor;

bool dark(QRgb p) { return qRed(p) < 20 && qGreen(p) < 20 && qBlue(p) < 24; }
bool red(QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; }

// The native Wayland window the user works in, full screen.
class Below final : public QWidget {
public:
    Below()
    {
        setWindowTitle(QStringLiteral("below the HUD"));
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(200, 40, 40));
        setPalette(p);
        setAutoFillBackground(true);
    }
};

class HUDWaylandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_onSway) << "needs the headless sway of scripts/ci-services (PARLOMATIC_CI_WAYLAND=1)";
        test::registerDefaults(prefs, test::hudKeys());
        below.show();
        ASSERT_TRUE(waitFor([] { return test::SwaySession::focusedName() == QStringLiteral("below the HUD"); }));
        ASSERT_TRUE(test::SwaySession::command(QStringLiteral("[title=\"below the HUD\"] fullscreen enable")));
        overlay = LayerShellOverlay::connect();
        ASSERT_TRUE(overlay) << "sway offers no layer shell";
        auto services = NotchHUDController::systemServices(prefs, test::hudKeys());
        services.makeSurface = overlayHUDPanelFactory(overlay);
        hud = std::make_unique<NotchHUDController>(std::move(services));
        screen = QGuiApplication::primaryScreen()->geometry();
        pill = QRect(screen.left() + (screen.width() - 424) / 2, screen.top(), 424, 56);
    }

    void TearDown() override
    {
        if (hud)
            hud->collapse();
        test::SwaySession::command(QStringLiteral("workspace 1"));
    }

    // What the output shows at the pill's left end and just beside it.
    std::pair<QRgb, QRgb> bodyAndBeside()
    {
        const QImage shot = test::SwaySession::grab(pill.adjusted(-20, 0, 0, 0));
        if (shot.isNull())
            return {0, 0};
        return {shot.pixel(20 + 6, 28), shot.pixel(5, 28)};
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
    Below below;
    std::shared_ptr<LayerShellOverlay> overlay;
    std::unique_ptr<NotchHUDController> hud;
    QRect screen;
    QRect pill;
};

TEST_F(HUDWaylandTest, SitsAtTheTopAboveAFullScreenWindowOnEveryWorkspaceAndNeverTakesTheFocus)
{
    hud->show(QStringLiteral("open terminal"), nullptr);
    ASSERT_TRUE(waitFor([&] {
        const auto [body, beside] = bodyAndBeside();
        return overlay->isMapped() && dark(body) && red(beside);
    })) << "the pill is not drawn at the top centre over the full-screen window";

    QTest::qWait(200); // give the compositor time to (wrongly) move the focus
    EXPECT_EQ(test::SwaySession::focusedName(), QStringLiteral("below the HUD"));
    EXPECT_EQ(QGuiApplication::focusWindow(), below.windowHandle());

    // Another workspace, without the window: the pill is still there.
    ASSERT_TRUE(test::SwaySession::command(QStringLiteral("workspace 2")));
    hud->showResult(ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.gnome.Nautilus"))));
    ASSERT_TRUE(waitFor([&] {
        const auto [body, beside] = bodyAndBeside();
        return dark(body) && !red(beside);
    })) << "the pill is not on the other workspace";

    ASSERT_TRUE(test::SwaySession::command(QStringLiteral("workspace 1")));
    hud->collapse();
    ASSERT_TRUE(waitFor([&] {
        const auto [body, beside] = bodyAndBeside();
        return red(body) && red(beside);
    })) << "the pill stays after it closed";
    EXPECT_EQ(test::SwaySession::focusedName(), QStringLiteral("below the HUD"));
}

} // namespace
} // namespace pm

int main(int argc, char** argv) { return pm::test::runOnSway(argc, argv, &pm::g_onSway); }
