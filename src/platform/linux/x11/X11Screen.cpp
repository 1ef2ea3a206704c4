/*
 * Copies the whole X root window into a QImage and switches the displays off through DPMS. Both
 * jobs use one connection, opened when the object is made and not reopened later: live() turns a
 * failed or lost connection into an error before Xlib is called, and an ErrorTrap gathers the X
 * errors of the requests that follow. makeScreenControl() returns the X11 object itself, or on
 * Wayland hands it to the portal's control.
 */
#include "platform/HostWords.h"
#include "platform/Screen.h"
#include "platform/linux/portal/PortalScreenshot.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/Xlib.h"

#include <bit>

namespace pm {
namespace {

using x11::Connection;
using x11::ErrorTrap;

// Channel of a pixel as 8 bits, for any mask width.
int channel(unsigned long pixel, unsigned long mask)
{
    // Without this, countr_zero would give the full width of the type, and a shift by that much is
    // undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long v = (pixel & mask) >> shift;
    // Wide channels lose their low bits, narrow ones are stretched to the full range: with 10 bits
    // 1023 >> 2 is 255; with 5 bits 16 * 255 / 31 is 131 and 31 gives 255.
    return bits >= 8 ? int(v >> (bits - 8)) : int(v * 255 / ((1ul << bits) - 1));
}

QImage toQImage(XImage* image)
{
    QImage out(image->width, image->height, QImage::Format_RGB32);
    // Rows in this layout can be taken over as whole 32-bit words; any other goes pixel by pixel
    // through XGetPixel and the masks.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00
        && image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int y = 0; y < image->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (direct) {
            // Rows are found by bytes_per_line, since a row may be padded beyond its pixels.
            const auto* src = reinterpret_cast<const quint32*>(image->data + qsizetype(y) * image->bytes_per_line);
            // Format_RGB32 expects 0xff in the top byte, which the X pixel leaves unused.
            for (int x = 0; x < image->width; ++x)
                line[x] = 0xff000000u | src[x];
            continue;
        }
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            line[x] = qRgb(channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask));
        }
    }
    return out;
}

class X11ScreenControl final : public ScreenControl {
public:
    X11ScreenControl() { m_connection = Connection::open(&m_reason); }

    Result<QImage> grabFullScreen() override
    {
        if (Status s = live(); !s)
            return Result<QImage>::failure(s.error());
        Display* d = m_connection->display();
        XWindowAttributes attributes{};
        ErrorTrap trap(*m_connection);
        if (!XGetWindowAttributes(d, m_connection->root(), &attributes))
            return Result<QImage>::failure(QStringLiteral("Cannot read the size of the screen"));
        XImage* image = XGetImage(
            d, m_connection->root(), 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
        if (!image) {
            const QString error = trap.sync();
            return Result<QImage>::failure(
                QStringLiteral("Cannot grab the screen%1").arg(error.isEmpty() ? QString() : ": " + error));
        }
        // The pixels are copied into memory the QImage owns, so the XImage can go right after.
        QImage out = toQImage(image);
        XDestroyImage(image);
        return out;
    }

    Status sleepDisplays() override
    {
        if (Status s = live(); !s)
            return s;
        Display* d = m_connection->display();
        int event = 0, error = 0;
        if (!DPMSQueryExtension(d, &event, &error) || !DPMSCapable(d))
            return failed(QStringLiteral("Display sleep is not available on this desktop (no DPMS)"));
        ErrorTrap trap(*m_connection);
        CARD16 level = 0;
        BOOL enabled = x11::xlibFalse;
        DPMSInfo(d, &level, &enabled);
        // As "xset dpms force off" does: forcing a level needs DPMS switched on.
        if (!enabled)
            DPMSEnable(d);
        DPMSForceLevel(d, DPMSModeOff);
        // Forcing a level has no reply, so a refusal arrives only as an X error; it is collected
        // here before success is reported.
        const QString failure = trap.sync();
        if (!failure.isEmpty())
            return failed(QStringLiteral("Failed to sleep display: %1").arg(failure));
        return succeeded();
    }

private:
    // m_reason is the text from the failed open in the constructor, so it only explains a missing
    // connection, not one lost later.
    Status live()
    {
        if (!m_connection)
            return failed(m_reason);
        if (m_connection->lost())
            return failed(QStringLiteral("The connection to the X server was lost"));
        return succeeded();
    }

    std::unique_ptr<Connection> m_connection;
    QString m_reason;
};

} // namespace

std::unique_ptr<ScreenControl> makeScreenControl()
{
    // A Wayland program sees the screen only through the desktop's portal;
    // XWayland's root window shows X11 windows alone.
    if (desktopSessionName() == QLatin1String("Wayland"))
        return portal::makePortalScreenControl(std::make_unique<X11ScreenControl>());
    return std::make_unique<X11ScreenControl>();
}

} // namespace pm
