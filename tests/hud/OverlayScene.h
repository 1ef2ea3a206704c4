#pragma once

#include "HUDFakes.h"
#include "WaitFor.h"
#include "base/Preferences.h"
#include "hud/NotchHUDController.h"
#include "platform/linux/wayland/LayerShellOverlay.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace pm::test {

inline bool dark(QRgb p) { return qRed(p) < 20 && qGreen(p) < 20 && qBlue(p) < 24; }
inline bool red(QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; }

// Some of the pill's text or icon: nothing else on an empty desktop is light.
inline bool anyLight(const QImage& shot)
{
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 140)
                return true;
    return false;
}

// The native Wayland window the user works in, red all over.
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

// The notch display on a layer of the compositor, its overlay in `overlay`;
// null (and `overlay` too) where the compositor offers no layer shell.
inline std::unique_ptr<NotchHUDController> layerHUD(Preferences& prefs, std::shared_ptr<LayerShellOverlay>& overlay)
{
    registerDefaults(prefs, hudKeys());
    overlay = LayerShellOverlay::connect();
    if (!overlay)
        return nullptr;
    auto services = NotchHUDController::systemServices(prefs, hudKeys());
    services.makeSurface = overlayHUDPanelFactory(overlay);
    return std::make_unique<NotchHUDController>(std::move(services));
}

// The compositor under test, as the scenario below asks it.
struct Compositor {
    std::function<QImage(const QRect&)> grab; // what the output shows there now
    std::function<QString()> focusedTitle;
    std::function<bool(int)> showDesktop; // its workspaces or virtual desktops, from 0
};

// The notch display over `below`, full screen on desktop 0: drawn at the top
// centre above it without taking its focus, still there on desktop 1, and
// gone once it closed.
inline void expectOnTopOnEveryDesktopWithoutFocus(
    NotchHUDController& hud, const LayerShellOverlay& overlay, const Below& below, const Compositor& c)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect pill(screen.left() + (screen.width() - 424) / 2, screen.top(), 424, 56);
    // The pill's left end and just beside it.
    const auto bodyAndBeside = [&]() -> std::pair<QRgb, QRgb> {
        const QImage shot = c.grab(pill.adjusted(-20, 0, 0, 0));
        if (shot.isNull())
            return {0, 0};
        return {shot.pixel(20 + 6, 28), shot.pixel(5, 28)};
    };

    hud.show(QStringLiteral("open terminal"), nullptr);
    ASSERT_TRUE(waitFor([&] {
        const auto [body, beside] = bodyAndBeside();
        return overlay.isMapped() && dark(body) && red(beside);
    })) << "the pill is not drawn at the top centre over the full-screen window";

    QTest::qWait(200); // give the compositor time to (wrongly) move the focus
    EXPECT_EQ(c.focusedTitle(), below.windowTitle());
    EXPECT_EQ(QGuiApplication::focusWindow(), below.windowHandle());

    // The other desktop, without the window: the pill is still there.
    ASSERT_TRUE(c.showDesktop(1));
    hud.showResult(ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.gnome.Nautilus"))));
    ASSERT_TRUE(waitFor([&] {
        const auto [body, beside] = bodyAndBeside();
        return dark(body) && !red(beside) && anyLight(c.grab(pill));
    })) << "the pill is not on the other desktop";

    ASSERT_TRUE(c.showDesktop(0));
    hud.collapse();
    ASSERT_TRUE(waitFor([&] {
        const auto [body, beside] = bodyAndBeside();
        return red(body) && red(beside);
    })) << "the pill stays after it closed";
    EXPECT_EQ(c.focusedTitle(), below.windowTitle());
}

} // namespace pm::test
