/*
 * Shows an image above other windows on a Wayland compositor that offers the wlr layer shell, over
 * a connection of its own. connect() binds the compositor's globals; present() stores the newest
 * frame and either creates a surface or draws on the one there. A new surface has to wait for its
 * configure event before it may carry an image, and after each commit drawing waits for the frame
 * callback, so frames go out no faster than the compositor takes them. A socket notifier feeds the
 * compositor's events into the listeners, which resume the drawing. A lost connection stops the
 * overlay for good.
 */
#include "platform/linux/wayland/LayerShellOverlay.h"

#include "base/AppLog.h"

#include <QSocketNotifier>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
// The protocol names an argument "namespace", a C++ keyword.
#define namespace layer_namespace
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#undef namespace

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace pm {
namespace {

const Logger& overlayLog()
{
    static const Logger logger(QString::fromLatin1(appLog::subsystem), QStringLiteral("hud"));
    return logger;
}

} // namespace

namespace layer_overlay {

// Its address is the listener's user data, so it lives behind a unique_ptr and stays put when the
// vector grows. globalName is the registry's number, by which a removal is announced.
struct Output {
    wl_output* output = nullptr;
    uint32_t globalName = 0;
    QString name; // wl_output v4; empty before it
};

// Shared memory that both sides can see. While busy is set the compositor may still be reading the
// pixels, so they must not be written or unmapped; its release event clears the flag.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    size_t bytes = 0;
    QSize pixels;
    bool busy = false;
};

// A picture waiting to be drawn. The offset is in logical pixels from the screen's top left
// corner, since it becomes the surface's margins.
struct Frame {
    QImage image;
    QPoint offset;
    QString screen;
};

} // namespace layer_overlay

// Holds the connection and every Wayland object made on it. The listeners get a pointer to it, so
// it must stay at one address, and its destructor also cleans up after a connect() that gave up
// halfway.
struct LayerShellOverlay::Impl {
    using Output = layer_overlay::Output;
    using Buffer = layer_overlay::Buffer;
    using Frame = layer_overlay::Frame;

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::unique_ptr<QSocketNotifier> notifier;
    // Set once by fail() and never cleared; present() and hide() then leave the connection alone.
    bool broken = false;

    // The shown surface: made at the first frame after a hide.
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    // Set from a commit until the compositor wants another frame. While it is set, draw() leaves
    // the pending frame where it is.
    wl_callback* frameCallback = nullptr;
    bool configured = false;
    bool mapped = false;
    // The screen, size and margin last asked for, kept so that draw() sends just the changes and
    // present() notices a move to another screen.
    QString surfaceScreen;
    QSize logicalSize;
    QPoint margin;
    // At most one frame waits, and a newer one replaces it. If A is drawn and B and C arrive
    // before the frame callback, C is drawn next and B is never shown.
    std::optional<Frame> pending;
    std::vector<std::unique_ptr<Buffer>> buffers;

    ~Impl()
    {
        // Objects go before what they depend on: the surface before its buffers and the globals,
        // and the connection last of all.
        destroySurface();
        for (auto& b : buffers)
            releaseBuffer(*b);
        for (auto& o : outputs)
            wl_output_destroy(o->output);
        if (layerShell)
            zwlr_layer_shell_v1_destroy(layerShell);
        if (shm)
            wl_shm_destroy(shm);
        if (compositor)
            wl_compositor_destroy(compositor);
        if (registry)
            wl_registry_destroy(registry);
        // The notifier watches the connection's descriptor, which wl_display_disconnect closes, so
        // it has to go first.
        notifier.reset();
        if (display)
            wl_display_disconnect(display);
    }

    // Null leaves the choice of output to the compositor. An empty name never matches, or it would
    // pick the first output that has not told its name.
    wl_output* outputNamed(const QString& name) const
    {
        for (const auto& o : outputs)
            if (!name.isEmpty() && o->name == name)
                return o->output;
        return nullptr;
    }

    // Needs `pending` set beforehand, as the first size and margins come from it. Nothing is
    // visible yet: the picture follows from onConfigure.
    void createSurface(const QString& screen)
    {
        surface = wl_compositor_create_surface(compositor);
        // Clicks go through to the windows below.
        wl_region* nothing = wl_compositor_create_region(compositor);
        wl_surface_set_input_region(surface, nothing);
        wl_region_destroy(nothing);
        layer = zwlr_layer_shell_v1_get_layer_surface(
            layerShell, surface, outputNamed(screen), ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "parlomatic-hud");
        zwlr_layer_surface_v1_add_listener(layer, &layerListener, this);
        zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        // Placed by the screen's own corner, over panels, as on X11.
        zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
        surfaceScreen = screen;
        // An image of 400x200 pixels at ratio 2 asks for 200x100. The size must not be zero, which
        // the protocol allows only along an axis anchored at both edges, and this surface is
        // anchored top and left.
        logicalSize = pending ? pending->image.deviceIndependentSize().toSize() : QSize(1, 1);
        margin = pending ? pending->offset : QPoint();
        zwlr_layer_surface_v1_set_size(layer, logicalSize.width(), logicalSize.height());
        zwlr_layer_surface_v1_set_margin(layer, margin.y(), 0, 0, margin.x());
        // The first commit carries no buffer: the compositor answers with a configure.
        wl_surface_commit(surface);
    }

    // Can be called with no surface. It leaves `pending` and the buffers alone: a frame meant for
    // the next surface survives, and the compositor may still hold a buffer of this one. Clearing
    // frameCallback matters, because its event will no longer come and draw() would wait for it
    // forever.
    void destroySurface()
    {
        if (frameCallback)
            wl_callback_destroy(frameCallback);
        // The layer role has to be destroyed before the surface that carries it.
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (surface)
            wl_surface_destroy(surface);
        frameCallback = nullptr;
        layer = nullptr;
        surface = nullptr;
        configured = false;
        mapped = false;
    }

    // Returns a buffer of this size that the compositor is not using, or a new one, or null when
    // memory cannot be had. It is not marked busy here; draw() does that once it is committed.
    Buffer* bufferFor(QSize pixels)
    {
        // Buffers of another size are of no more use once the compositor let go.
        std::erase_if(buffers, [&](const std::unique_ptr<Buffer>& b) {
            // A busy buffer of the wrong size stays for now and is dropped by a later call, after
            // its release.
            if (b->busy || b->pixels == pixels)
                return false;
            releaseBuffer(*b);
            return true;
        });
        for (auto& b : buffers)
            if (!b->busy)
                return b.get();
        // Four bytes a pixel: 400x200 gives a stride of 1600 and 320000 bytes.
        const int stride = pixels.width() * 4;
        const size_t bytes = size_t(stride) * pixels.height();
        const int fd = memfd_create("parlomatic-hud", MFD_CLOEXEC);
        if (fd < 0)
            return nullptr;
        if (ftruncate(fd, off_t(bytes)) != 0) {
            close(fd);
            return nullptr;
        }
        void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        auto b = std::make_unique<Buffer>();
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int(bytes));
        b->buffer = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride, WL_SHM_FORMAT_ARGB8888);
        // The buffer keeps the pool's memory alive, the mapping outlasts the descriptor, and
        // libwayland has duplicated the descriptor for sending, so pool and descriptor can both go
        // now.
        wl_shm_pool_destroy(pool);
        close(fd);
        b->data = data;
        b->bytes = bytes;
        b->pixels = pixels;
        wl_buffer_add_listener(b->buffer, &bufferListener, b.get());
        buffers.push_back(std::move(b));
        return buffers.back().get();
    }

    static void releaseBuffer(Buffer& b)
    {
        wl_buffer_destroy(b.buffer);
        munmap(b.data, b.bytes);
    }

    // Draws the latest frame, once the compositor is ready for one.
    void draw()
    {
        // Called whenever one of these may have changed: from present(), onConfigure and
        // onFrameDone. Whichever comes last does the drawing. Attaching a buffer before the first
        // configure is a protocol error that would end the connection.
        if (!pending || !configured || frameCallback)
            return;
        Frame f = std::move(*pending);
        pending.reset();
        // The surface's buffer scale is a whole number, so the ratio is rounded. With ratio 2, a
        // 400x200 image has a logical size of 200x100 and a buffer of 400x200.
        const int scale = std::max(1, qRound(f.image.devicePixelRatio()));
        // wl_shm's ARGB8888 is this format's layout on a little-endian host.
        QImage image = f.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QSize logical = image.size() / scale;
        if (logical.isEmpty())
            return;
        const QSize pixels = logical * scale; // a whole multiple of the scale
        Buffer* b = bufferFor(pixels);
        if (!b)
            return;
        for (int y = 0; y < pixels.height(); ++y)
            std::memcpy(static_cast<char*>(b->data) + size_t(y) * pixels.width() * 4, image.constScanLine(y),
                size_t(pixels.width()) * 4);
        // Size and margin take effect with the commit below, so the surface changes its place and
        // its picture together.
        if (logical != logicalSize) {
            logicalSize = logical;
            zwlr_layer_surface_v1_set_size(layer, logical.width(), logical.height());
        }
        if (f.offset != margin) {
            margin = f.offset;
            zwlr_layer_surface_v1_set_margin(layer, margin.y(), 0, 0, margin.x());
        }
        wl_surface_set_buffer_scale(surface, scale);
        wl_surface_attach(surface, b->buffer, 0, 0);
        // Damage is given in surface coordinates, hence the logical size and not the buffer's
        // pixels.
        wl_surface_damage(surface, 0, 0, logical.width(), logical.height());
        // The callback belongs to the next commit, so it must be requested before it.
        frameCallback = wl_surface_frame(surface);
        wl_callback_add_listener(frameCallback, &frameListener, this);
        wl_surface_commit(surface);
        b->busy = true;
    }

    void flush()
    {
        // EAGAIN means the socket is full for the moment; the requests stay queued and go out with
        // a later flush.
        if (wl_display_flush(display) < 0 && errno != EAGAIN)
            fail();
    }

    // Runs when the socket is readable. The listeners called from here queue requests of their
    // own, such as the configure's acknowledgement and a commit, which the flush then sends.
    void dispatch()
    {
        if (wl_display_dispatch(display) < 0)
            fail();
        else
            flush();
    }

    void fail()
    {
        if (broken)
            return;
        broken = true;
        // A dead socket stays readable, so the notifier would otherwise fire without end.
        notifier->setEnabled(false);
        overlayLog().error(QStringLiteral("The notch display lost its Wayland connection (error %1)"),
            {pub(wl_display_get_error(display))});
    }

    // Runs for globals present at the start and for those that come later, so a screen plugged in
    // afterwards joins the outputs. Versions are capped at what the compositor offers, since
    // binding a higher one is a protocol error.
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* d = static_cast<Impl*>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            d->compositor = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            d->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
            d->layerShell = static_cast<zwlr_layer_shell_v1*>(
                wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min(version, 2u)));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto o = std::make_unique<Output>();
            o->globalName = name;
            o->output = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 4u)));
            wl_output_add_listener(o->output, &outputListener, o.get());
            d->outputs.push_back(std::move(o));
        }
    }

    static void onGlobalRemove(void* data, wl_registry*, uint32_t name)
    {
        auto* d = static_cast<Impl*>(data);
        // Numbers of other globals match no output and are ignored.
        std::erase_if(d->outputs, [name](const std::unique_ptr<Output>& o) {
            if (o->globalName != name)
                return false;
            wl_output_destroy(o->output);
            return true;
        });
    }

    // The suggested size is ignored because the surface asked for an exact one. The
    // acknowledgement has to come before the commit that draw() may make. A later configure with
    // no frame waiting is just acknowledged.
    static void onConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t)
    {
        auto* d = static_cast<Impl*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        d->configured = true;
        d->draw();
    }

    static void onClosed(void* data, zwlr_layer_surface_v1*)
    {
        // The output went away: the next frame makes a new surface.
        static_cast<Impl*>(data)->destroySurface();
    }

    // The first callback is the sign that the compositor has taken up a picture, so mapped is set
    // here and not at the commit. The field is cleared before draw(), which would otherwise return
    // at once.
    static void onFrameDone(void* data, wl_callback* callback, uint32_t)
    {
        auto* d = static_cast<Impl*>(data);
        wl_callback_destroy(callback);
        d->frameCallback = nullptr;
        d->mapped = true;
        d->draw();
    }

    // Buffers outlive surfaces, so this can also arrive for one whose surface is already gone.
    static void onBufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

    static void onOutputName(void* data, wl_output*, const char* name)
    {
        static_cast<Output*>(data)->name = QString::fromUtf8(name);
    }

    static constexpr wl_registry_listener registryListener{onGlobal, onGlobalRemove};
    static constexpr zwlr_layer_surface_v1_listener layerListener{onConfigure, onClosed};
    static constexpr wl_callback_listener frameListener{onFrameDone};
    static constexpr wl_buffer_listener bufferListener{onBufferRelease};
    // Events that are not needed still get an empty function: libwayland aborts when an event
    // arrives for a null entry. The order is the protocol's: geometry, mode, done, scale, name,
    // description.
    static constexpr wl_output_listener outputListener{
        [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
        [](void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}, [](void*, wl_output*) {},
        [](void*, wl_output*, int32_t) {}, onOutputName, [](void*, wl_output*, const char*) {}};
};

// Null when there is no usable compositor, so the caller can fall back. Blocks for two round
// trips.
std::unique_ptr<LayerShellOverlay> LayerShellOverlay::connect()
{
    // With neither variable set, wl_display_connect would still try the default socket name.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return nullptr;
    auto d = std::make_unique<Impl>();
    d->display = wl_display_connect(nullptr);
    if (!d->display)
        return nullptr;
    d->registry = wl_display_get_registry(d->display);
    wl_registry_add_listener(d->registry, &Impl::registryListener, d.get());
    // The globals, then the outputs' names.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass binds the globals; output names are sent in answer to those binds, so
        // they need the second.
        if (wl_display_roundtrip(d->display) < 0)
            return nullptr;
    }
    if (!d->compositor || !d->shm || !d->layerShell)
        return nullptr;
    return std::unique_ptr<LayerShellOverlay>(new LayerShellOverlay(std::move(d)));
}

LayerShellOverlay::LayerShellOverlay(std::unique_ptr<Impl> impl) : d(std::move(impl))
{
    // From here on events are handled in the event loop of this object's thread, the one that also
    // has to call present() and hide(), as no state is locked.
    d->notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(d->display), QSocketNotifier::Read);
    QObject::connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] { d->dispatch(); });
}

// Defined here, where Impl is a complete type, as its unique_ptr needs.
LayerShellOverlay::~LayerShellOverlay() = default;

void LayerShellOverlay::present(const QImage& frame, QPoint offset, const QString& screen)
{
    if (d->broken || frame.isNull())
        return;
    // Stored before anything else, because createSurface() reads its size and offset and draw()
    // takes it from there.
    d->pending = Impl::Frame{frame, offset, screen};
    // A layer surface is tied to its output when it is created, so another screen needs a new one.
    if (d->surface && screen != d->surfaceScreen)
        d->destroySurface();
    if (!d->surface)
        d->createSurface(screen);
    else
        d->draw();
    // Outside dispatch() nothing else sends the queued requests, and the compositor would not
    // answer what it has not received.
    d->flush();
}

void LayerShellOverlay::hide()
{
    // Dropped even when no surface is up, so that no old frame is left waiting.
    d->pending.reset();
    if (d->broken || !d->surface)
        return;
    d->destroySurface();
    d->flush();
}

bool LayerShellOverlay::isMapped() const { return d->mapped; }

} // namespace pm
