/*
 * Hosts the view in a widget, glides it between layout frames and puts it on the screen by one of
 * two routes. Without an overlay the widget itself is shown and raised. With one, the widget only
 * holds the geometry, and the view's scene is rendered into an image that the overlay presents.
 * The glide's value blends m_from into m_target, and each step sets the geometry and asks for an
 * overlay frame.
 */
#include "hud/NotchHUDPanel.h"

#include "hud/NotchHUDView.h"
#include "platform/ScreenOverlay.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace pm {

namespace {

// The xcb platform plugin reads this property when it creates the window and
// sets _NET_WM_WINDOW_TYPE from it; 0x800 is its "notification" type.
constexpr const char* xcbWindowTypeProperty = "_q_xcb_wm_window_type";
constexpr int xcbNotificationType = 0x000800;

QRect pixelRect(const QRectF& r) { return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height())); }

QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}

} // namespace

HUDSurfaceFactory notchHUDPanelFactory(AnimationClock* clock, const std::function<bool()>& translucentWindows)
{
    // The layout argument is unused: the controller calls applyLayout() right after creating the
    // surface.
    return [clock, translucentWindows](HUDStateHolder& state, const HUDLayout&) -> std::unique_ptr<HUDSurface> {
        return std::make_unique<NotchHUDPanel>(state, clock, translucentWindows);
    };
}

HUDSurfaceFactory overlayHUDPanelFactory(std::shared_ptr<ScreenOverlay> overlay, AnimationClock* clock)
{
    // The factory and each panel it makes share ownership of the overlay, which lives until the
    // last of them is gone.
    return
        [overlay = std::move(overlay), clock](HUDStateHolder& state, const HUDLayout&) -> std::unique_ptr<HUDSurface> {
            return std::make_unique<NotchHUDPanel>(state, overlay, clock);
        };
}

NotchHUDPanel::NotchHUDPanel(HUDStateHolder& state, std::shared_ptr<ScreenOverlay> overlay, AnimationClock* clock)
    : NotchHUDPanel(state, clock)
{
    m_overlay = std::move(overlay);
    // Only the overlay route needs this signal; a view in a shown window repaints through its own
    // update().
    connect(m_view, &NotchHUDView::frameChanged, this, &NotchHUDPanel::scheduleOverlayFrame);
}

NotchHUDPanel::NotchHUDPanel(HUDStateHolder& state, AnimationClock* clock, std::function<bool()> translucentWindows)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_clock(clock ? *clock : AnimationClock::defaultClock())
    , m_view(new NotchHUDView(state, &m_clock, this))
    , m_glide(curves::easeInOut(glideSeconds), 1, &m_clock)
    , m_translucentWindows(std::move(translucentWindows))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Parlomatic HUD"));
    m_glide.setOnFrame([this] { glideStep(); });
    markAsNotification();
}

void NotchHUDPanel::scheduleOverlayFrame()
{
    if (!m_overlayShown || m_overlayFramePending)
        return;
    // Many changes in one turn of the event loop make one frame.
    m_overlayFramePending = true;
    // Passing this as context drops the call if the panel is destroyed first. The shown flag is
    // tested again because orderOut() may run before the timer does.
    QTimer::singleShot(0, this, [this] {
        m_overlayFramePending = false;
        if (m_overlayShown)
            drawOverlayFrame();
    });
}

void NotchHUDPanel::drawOverlayFrame()
{
    const QRect r = geometry();
    if (r.isEmpty())
        return;
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Rounds a fractional ratio up, so the image has at least the screen's resolution: at 1.25 the
    // scale is 2, and a 200 by 40 panel gives 400 by 80 pixels.
    const int scale = screen ? std::max(1, int(std::ceil(screen->devicePixelRatio()))) : 1;
    QImage frame(r.size() * scale, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, and the corners outside the pill are not painted over.
    frame.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on.
        QPainter painter(&frame);
        paintHUD(painter, m_view->scene());
    }
    // The overlay gets a position within the screen: x 2860 on a screen that starts at 1920
    // becomes 940.
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    m_overlay->present(frame, r.topLeft() - origin, screen ? screen->name() : QString());
}

NotchHUDPanel::~NotchHUDPanel() = default;

void NotchHUDPanel::markAsNotification()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || m_overlay)
        return;
    // The plugin reads the property when it creates the native window, and a
    // QWindow exists only with one: make both, mark it, and let the first show
    // create the native window again, now with the type.
    create();
    if (QWindow* window = windowHandle()) {
        window->setProperty(xcbWindowTypeProperty, xcbNotificationType);
        window->destroy();
    }
}

void NotchHUDPanel::applyLayout(const HUDLayout& layout, bool animated)
{
    m_view->setLayout(layout);
    // Starts from where the panel is now, even in mid-glide, so it does not jump: at 0.5 between x
    // 100 and 200, a new target of 300 starts from 150. This must be read before m_from, m_target
    // and the glide change. The first layout starts at its own frame.
    const QRectF current = m_target.isNull() ? layout.frame : lerp(m_from, m_target, m_glide.value());
    m_from = current;
    m_target = layout.frame;
    if (!animated) {
        m_glide.jumpTo(1);
        glideStep();
        return;
    }
    m_glide.jumpTo(0);
    m_glide.setTarget(1);
}

void NotchHUDPanel::glideStep()
{
    const QRect r = pixelRect(lerp(m_from, m_target, m_glide.value()));
    setGeometry(r);
    m_view->setGeometry(0, 0, r.width(), r.height());
    // A move alone does not make the view emit frameChanged, so the frame is requested here.
    scheduleOverlayFrame();
}

void NotchHUDPanel::orderFront()
{
    if (m_overlay) {
        m_overlayShown = true;
        // Draws at once instead of waiting for the event loop.
        drawOverlayFrame();
        return;
    }
    // A compositing manager may have started or stopped since the last show.
    m_view->setShapesWindow(m_translucentWindows && !m_translucentWindows());
    show();
    raise();
}

void NotchHUDPanel::orderOut()
{
    if (m_overlay) {
        // Cleared so that a frame still pending does not draw the overlay again after it is
        // hidden.
        m_overlayShown = false;
        m_overlay->hide();
        return;
    }
    hide();
}

} // namespace pm
