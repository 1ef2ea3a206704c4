// Which Qt platform a start picks: xcb only where the notch display has no
// other way to stay on top and out of the focus.

#include "platform/linux/wayland/WaylandGlobals.h"

#include <gtest/gtest.h>

namespace pm::wayland {
namespace {

CompositorGlobals compositor(QStringList interfaces)
{
    CompositorGlobals g;
    g.connected = true;
    g.interfaces = std::move(interfaces);
    return g;
}

TEST(QtPlatform, XcbOnlyOnAWaylandWithoutTheLayerShellButWithXWayland)
{
    const CompositorGlobals mutter = compositor({QStringLiteral("wl_compositor"), QStringLiteral("xdg_wm_base")});
    const CompositorGlobals sway = compositor(
        {QStringLiteral("wl_compositor"), QStringLiteral("xdg_wm_base"), QStringLiteral("zwlr_layer_shell_v1")});
    EXPECT_EQ(chooseQtPlatform(mutter, /*haveXDisplay=*/true, /*userChose=*/false), QByteArray("xcb"));
    EXPECT_TRUE(chooseQtPlatform(sway, true, false).isEmpty()) << "the layer shell keeps Qt's own choice";
    EXPECT_TRUE(chooseQtPlatform(mutter, false, false).isEmpty()) << "no XWayland: native, as well as it goes";
    EXPECT_TRUE(chooseQtPlatform(mutter, true, /*userChose=*/true).isEmpty()) << "QT_QPA_PLATFORM stands";
    EXPECT_TRUE(chooseQtPlatform(CompositorGlobals{}, true, false).isEmpty()) << "an X11 session";
}

} // namespace
} // namespace pm::wayland
