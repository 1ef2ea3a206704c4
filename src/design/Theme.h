#pragma once

#include "design/Animation.h"
#include "design/Fonts.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>

namespace pm {

namespace palette {

// A unit component (clamped to 0...1) as a 16-bit channel, rounded to nearest.
constexpr ushort unitChannel(double v)
{
    const double scaled = (v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v) * 65535.0;
    const auto whole = static_cast<ushort>(scaled);
    return scaled - whole >= 0.5 ? static_cast<ushort>(whole + 1) : whole;
}
// sRGB from unit components, exact to QColor's 16 bits a channel.
constexpr QColor srgb(double r, double g, double b, double a = 1.0)
{
    return QColor(QColor::Rgb, unitChannel(a), unitChannel(r), unitChannel(g), unitChannel(b));
}
// sRGB from bytes, each byte / 255.
constexpr QColor hex(unsigned rgb, double a = 1.0)
{
    auto byte = [](unsigned v) { return static_cast<ushort>(v * 0x101); };
    return QColor(QColor::Rgb, unitChannel(a), byte((rgb >> 16) & 0xff), byte((rgb >> 8) & 0xff), byte(rgb & 0xff));
}
constexpr QColor white(double a) { return srgb(1, 1, 1, a); }
constexpr QColor black(double a) { return srgb(0, 0, 0, a); }
inline QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// Where a two-stop gradient runs, in unit coordinates of the filled shape.
enum class GradientDirection { leadingToTrailing, topLeadingToBottomTrailing };

// A gradient laid on the shape's real rectangle, so each shape shows both
// stops whatever its size.
QLinearGradient linearGradient(const QRectF& bounds, const QColor& from, const QColor& to, GradientDirection direction);

} // namespace palette

// The near-black pill look: notch display, onboarding, key picker and the
// pill buttons. Constants only; nothing follows the system appearance.
namespace Theme {
inline constexpr QColor background = palette::srgb(0.039, 0.039, 0.047);
inline constexpr QColor textPrimary = palette::srgb(0.929, 0.929, 0.937);
inline constexpr QColor textSecondary = palette::srgb(0.541, 0.561, 0.596);
inline constexpr QColor hairline = palette::white(0.08);
inline constexpr QColor fill = palette::white(0.05);
inline constexpr QColor green = palette::srgb(0.176, 0.816, 0.431);
inline constexpr QColor red = palette::srgb(0.945, 0.314, 0.314);
inline constexpr QColor indigo = palette::srgb(0.369, 0.416, 0.82);
inline constexpr QColor amber = palette::srgb(1, 0.71, 0.2);
inline constexpr QColor gradientPink = palette::srgb(0.95, 0.45, 0.9);
inline constexpr QColor gradientBlue = palette::srgb(0.45, 0.6, 1);

// Pink to blue, leading to trailing.
QLinearGradient gradient(const QRectF& bounds);

QFont bodyFont(); // 13 regular
QFont bodyEmphasisFont(); // 13 semibold
QFont captionFont(); // 11 regular
QFont hudFont(); // 13 semibold rounded
QFont hudCompactFont(); // 12 regular rounded

inline constexpr SpringSpec notchSpring{0.32, 0.76};
inline constexpr SpringSpec quickSpring{0.22, 0.82};
inline constexpr CurveSpec notchCurve{{0.16, 1.0}, {0.3, 1.0}, 0.22};
inline constexpr CurveSpec stepCurve{{0.16, 1.0}, {0.3, 1.0}, 0.38};
} // namespace Theme

// The dark violet settings look: settings window, phrase editor, feedback
// form and the settings components.
namespace PMTheme {
inline constexpr QColor windowBackground = palette::hex(0x0F0F14);
inline constexpr QColor panel = palette::hex(0x1A1A24);
inline constexpr QColor raised = palette::hex(0x242430);
inline constexpr QColor card = palette::hex(0x20202C);
inline constexpr QColor field = palette::hex(0x12121A);
inline constexpr QColor hairline = palette::hex(0x2A2A3A);
inline constexpr QColor textPrimary = palette::hex(0xF0F0F5);
inline constexpr QColor textSecondary = palette::hex(0x9696AA);
inline constexpr QColor textTertiary = palette::hex(0x6E6E82);
inline constexpr QColor accent = palette::hex(0xB286F2);
inline constexpr QColor accentSoft = palette::hex(0xB286F2, 0.18);
inline constexpr QColor green = palette::hex(0x34D399);
inline constexpr QColor yellow = palette::hex(0xFBBF24);
inline constexpr QColor red = palette::hex(0xF87171);
inline constexpr QColor gradientPink = palette::srgb(0.95, 0.45, 0.9);
inline constexpr QColor gradientBlue = palette::srgb(0.45, 0.6, 1);

// Pink to blue, leading to trailing.
QLinearGradient accentGradientHorizontal(const QRectF& bounds);
// Pink to blue, top-leading to bottom-trailing.
QLinearGradient accentGradient(const QRectF& bounds);

QFont bodyFont(); // 13 regular
} // namespace PMTheme

} // namespace pm
