#pragma once

#include "design/Animator.h"
#include "hud/HUDSurface.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

namespace pm {

class HUDStateHolder;
class NotchHUDView;
class ScreenOverlay;

// The window of the notch display: frameless, transparent, above everything,
// never focused and never hit by the mouse (clicks reach what lies below).
// On X11 it is an override-redirect window of type notification, so the
// window manager neither decorates, focuses nor moves it. Given an overlay
// (a surface of the desktop's shell, on Wayland) it never shows a window of
// its own: it draws each frame of its view into the overlay instead.
class NotchHUDPanel final : public QWidget, public HUDSurface {
    Q_OBJECT
public:
    static constexpr double glideSeconds = 0.28;

    // `translucentWindows` answers, at each show, whether something composites
    // transparent windows (none given: assumed so); where not, the window is
    // cut to the pill's outline so its corners show what lies below.
    explicit NotchHUDPanel(
        HUDStateHolder& state, AnimationClock* clock = nullptr, std::function<bool()> translucentWindows = {});
    NotchHUDPanel(HUDStateHolder& state, std::shared_ptr<ScreenOverlay> overlay, AnimationClock* clock = nullptr);
    ~NotchHUDPanel() override;

    void applyLayout(const HUDLayout& layout, bool animated) override;
    void orderFront() override;
    void orderOut() override;
    bool isOnScreen() const override { return m_overlay ? m_overlayShown : isVisible(); }
    QRectF targetFrame() const override { return m_target; }

    NotchHUDView& view() const { return *m_view; }

private:
    void glideStep();
    void markAsNotification();
    void scheduleOverlayFrame();
    void drawOverlayFrame();

    AnimationClock& m_clock;
    NotchHUDView* m_view;
    QRectF m_from;
    QRectF m_target;
    CurveAnimator m_glide;
    std::function<bool()> m_translucentWindows;
    std::shared_ptr<ScreenOverlay> m_overlay;
    bool m_overlayShown = false;
    bool m_overlayFramePending = false;
};

} // namespace pm
