/*
 * Works out which screen the pill goes on and the rectangle it takes there. Everything is computed
 * from the arguments with no stored state, so the same screen, text width and chrome give the same
 * layout. hudLayout adds the text's width to the chrome it is given, while the notch, or a
 * fallback width, sets the least width.
 */
#include "hud/HUDGeometry.h"

#include <algorithm>
#include <cmath>

namespace pm {

using namespace hud_metrics;

qreal hudTrailingWidth(HUDStageKind kind)
{
    return kind == HUDStageKind::listening || kind == HUDStageKind::matching ? wideTrailingWidth : glyphSize;
}

qreal hudRowChrome(HUDStageKind kind)
{
    // glyph, gap, text, gap, trailing: four spacings between five items.
    return 2 * rowInsetX + glyphSize + 2 * minGap + 4 * rowSpacing + hudTrailingWidth(kind);
}

std::optional<qreal> hudNotchWidth(const HUDScreen& screen)
{
    if (!screen.auxiliaryTopLeft || !screen.auxiliaryTopRight)
        return std::nullopt;
    return screen.frame.width() - screen.auxiliaryTopLeft->width() - screen.auxiliaryTopRight->width();
}

std::optional<qsizetype> hudNotchedScreen(const QList<HUDScreen>& screens)
{
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens[i].safeAreaTopInset > 0 && screens[i].auxiliaryTopLeft)
            return i;
    }
    return screens.isEmpty() ? std::nullopt : std::optional<qsizetype>(0);
}

std::optional<qsizetype> hudTargetScreen(
    const QList<HUDScreen>& screens, std::optional<qsizetype> mainScreen, const QString& hudTarget)
{
    if (screens.isEmpty())
        return std::nullopt;
    // An index outside the list counts as no main screen, so an index returned from here can be
    // used on `screens`.
    if (mainScreen && (*mainScreen < 0 || *mainScreen >= screens.size()))
        mainScreen.reset();
    const auto notched = hudNotchedScreen(screens);
    if (hudTarget == QLatin1String("active"))
        return mainScreen ? mainScreen : notched;
    return notched ? notched : mainScreen;
}

HUDLayout hudLayout(const HUDScreen& screen, qreal textWidth, qreal rowChrome)
{
    const qreal notch = std::max<qreal>(hudNotchWidth(screen).value_or(0), 0);
    const qreal base = (notch > 0 ? notch : fallbackNotchWidth) + 2 * minSideOverhang;
    const qreal needed = std::ceil(std::max<qreal>(textWidth, 0) + rowChrome);
    // With a notch 200 wide the base is 320; a listening row's chrome is 160, so a text of 300
    // gives 460, and one of 450 stops at 560.
    const qreal width = std::min(std::max(base, needed), maxBodyWidth);
    const qreal menuBar = std::max<qreal>(screen.visibleFrame.top() - screen.frame.top(), 0);
    const qreal height = menuBar + bodyHeight;

    HUDLayout layout;
    layout.frame = QRectF(screen.frame.center().x() - width / 2, screen.frame.top(), width, height);
    layout.dipWidth = notch;
    return layout;
}

} // namespace pm
