#pragma once

#include "hud/HUDGeometry.h"

#include <QRectF>

#include <functional>
#include <memory>

namespace pm {

class HUDStateHolder;

// The window that shows the pill. The controller creates it on its first
// layout and keeps it; NotchHUDPanel is the real one.
class HUDSurface {
public:
    virtual ~HUDSurface() = default;
    // The first layout places the window at once; later ones glide to it.
    virtual void applyLayout(const HUDLayout& layout, bool animated) = 0;
    // Shows the window above everything without taking the focus.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isOnScreen() const = 0;
    // Where the window is heading (the end of a glide).
    virtual QRectF targetFrame() const = 0;
};

using HUDSurfaceFactory = std::function<std::unique_ptr<HUDSurface>(HUDStateHolder& state, const HUDLayout& layout)>;

// Width of a text in the font the pill draws it with.
using HUDTextMeasure = std::function<qreal(const QString& text, bool compact)>;

class AnimationClock;
// The real panel, animated on `clock` (null: the default animation clock).
// `translucentWindows`: see NotchHUDPanel.
HUDSurfaceFactory notchHUDPanelFactory(
    AnimationClock* clock = nullptr, const std::function<bool()>& translucentWindows = {});
class ScreenOverlay;
// The real panel drawn into a surface of the desktop's shell (see NotchHUDPanel).
HUDSurfaceFactory overlayHUDPanelFactory(std::shared_ptr<ScreenOverlay> overlay, AnimationClock* clock = nullptr);
// The pill's fonts.
HUDTextMeasure hudFontMeasure();

} // namespace pm
