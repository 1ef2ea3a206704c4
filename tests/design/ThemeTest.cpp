/*
 * Checks the two palettes, Theme and PMTheme, and the font helpers against fixed expectations.
 * Colours are compared channel by channel. Gradients and translucent colours are painted into
 * off-screen images first and then judged by the pixels that come out, since a stop in the wrong
 * place or a wrong alpha shows only after painting. Fonts are checked twice, as the request held
 * by the QFont and as the family Qt really matched to it.
 */
#include "design/RenderSupport.h"
#include "design/Theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

using namespace pm;

namespace {

// One expected colour, with r, g, b and a as fractions from 0 to 1, the scale of redF() and its
// siblings. The name is printed on failure, because the row itself can't be told from the loop's
// line.
struct ColorCase {
    const char* name;
    QColor actual;
    double r, g, b, a;
};

// Turns a channel value of 0 to 255 into a fraction, so byte(15) is 15 / 255.0, about 0.0588.
// Dividing by a double matters: with an integer divisor anything below 255 would become 0.
constexpr double byte(int v) { return v / 255.0; }

TEST(Palettes, ColoursAreTheExactValues)
{
    const ColorCase cases[] = {
        {"Theme.background", Theme::background, 0.039, 0.039, 0.047, 1},
        {"Theme.textPrimary", Theme::textPrimary, 0.929, 0.929, 0.937, 1},
        {"Theme.textSecondary", Theme::textSecondary, 0.541, 0.561, 0.596, 1},
        {"Theme.hairline", Theme::hairline, 1, 1, 1, 0.08},
        {"Theme.fill", Theme::fill, 1, 1, 1, 0.05},
        {"Theme.green", Theme::green, 0.176, 0.816, 0.431, 1},
        {"Theme.red", Theme::red, 0.945, 0.314, 0.314, 1},
        {"Theme.indigo", Theme::indigo, 0.369, 0.416, 0.82, 1},
        {"Theme.amber", Theme::amber, 1, 0.71, 0.2, 1},
        {"Theme.gradientPink", Theme::gradientPink, 0.95, 0.45, 0.9, 1},
        {"Theme.gradientBlue", Theme::gradientBlue, 0.45, 0.6, 1, 1},
        {"PMTheme.windowBackground", PMTheme::windowBackground, byte(15), byte(15), byte(20), 1},
        {"PMTheme.panel", PMTheme::panel, byte(26), byte(26), byte(36), 1},
        {"PMTheme.raised", PMTheme::raised, byte(36), byte(36), byte(48), 1},
        {"PMTheme.card", PMTheme::card, byte(32), byte(32), byte(44), 1},
        {"PMTheme.field", PMTheme::field, byte(18), byte(18), byte(26), 1},
        {"PMTheme.hairline", PMTheme::hairline, byte(42), byte(42), byte(58), 1},
        {"PMTheme.textPrimary", PMTheme::textPrimary, byte(240), byte(240), byte(245), 1},
        {"PMTheme.textSecondary", PMTheme::textSecondary, byte(150), byte(150), byte(170), 1},
        {"PMTheme.textTertiary", PMTheme::textTertiary, byte(110), byte(110), byte(130), 1},
        {"PMTheme.accent", PMTheme::accent, byte(178), byte(134), byte(242), 1},
        {"PMTheme.accentSoft", PMTheme::accentSoft, byte(178), byte(134), byte(242), 0.18},
        {"PMTheme.green", PMTheme::green, byte(52), byte(211), byte(153), 1},
        {"PMTheme.yellow", PMTheme::yellow, byte(251), byte(191), byte(36), 1},
        {"PMTheme.red", PMTheme::red, byte(248), byte(113), byte(113), 1},
        {"PMTheme.gradientPink", PMTheme::gradientPink, 0.95, 0.45, 0.9, 1},
        {"PMTheme.gradientBlue", PMTheme::gradientBlue, 0.45, 0.6, 1, 1},
    };
    // QColor keeps 16 bits a channel: exact to 1/65535.
    const double tolerance = 1.0 / 65535.0;
    // The checks are EXPECT and not ASSERT, so one run reports every wrong channel of every
    // colour.
    for (const auto& c : cases) {
        EXPECT_TRUE(c.actual.isValid()) << c.name;
        EXPECT_NEAR(c.actual.redF(), c.r, tolerance) << c.name;
        EXPECT_NEAR(c.actual.greenF(), c.g, tolerance) << c.name;
        EXPECT_NEAR(c.actual.blueF(), c.b, tolerance) << c.name;
        EXPECT_NEAR(c.actual.alphaF(), c.a, tolerance) << c.name;
    }
}

// Paints the gradient over the whole of a fresh image that starts at the given size's origin. A
// new QImage holds uninitialised memory, so it is filled with the under colour before anything is
// blended onto it.
QImage paintedBar(const QSize& size, const QLinearGradient& gradient, const QColor& under = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(under);
    QPainter p(&image);
    p.fillRect(QRect(QPoint(), size), gradient);
    return image;
}

TEST(Palettes, GradientsSpanTheShapesOwnRectangle)
{
    const QRectF bar(0, 0, 200, 20);
    const QImage horizontal = paintedBar(bar.size().toSize(), PMTheme::accentGradientHorizontal(bar));
    // The bar is ten times as wide as it is high, so the diagonal gradient differs clearly from
    // the horizontal one only in how it treats the height; both must still reach their stops at
    // the ends.
    const QImage diagonal = paintedBar(bar.size().toSize(), PMTheme::accentGradient(bar));
    const QImage pill = paintedBar(bar.size().toSize(), Theme::gradient(bar));
    test::saveRender(horizontal, QStringLiteral("gradient-horizontal"));
    test::saveRender(diagonal, QStringLiteral("gradient-diagonal"));

    // Leading to trailing: the ends are the two stops, top and bottom alike.
    EXPECT_COLOR_NEAR(horizontal.pixelColor(0, 0), PMTheme::gradientPink, 3);
    EXPECT_COLOR_NEAR(horizontal.pixelColor(0, 19), PMTheme::gradientPink, 3);
    // Pixel 199 has its centre at 199.5 of 200, so it lies 0.25 % short of the last stop. That and
    // the rounding to 8 bits are why a small tolerance is allowed.
    EXPECT_COLOR_NEAR(horizontal.pixelColor(199, 10), PMTheme::gradientBlue, 3);
    EXPECT_COLOR_NEAR(pill.pixelColor(199, 0), Theme::gradientBlue, 3);
    EXPECT_COLOR_NEAR(diagonal.pixelColor(0, 0), PMTheme::gradientPink, 3);
    EXPECT_COLOR_NEAR(diagonal.pixelColor(199, 19), PMTheme::gradientBlue, 3);
    // Top-leading to bottom-trailing: on a square the other two corners are halfway.
    const QRectF square(0, 0, 100, 100);
    const QImage tile = paintedBar(square.size().toSize(), PMTheme::accentGradient(square));
    // Half-opaque blue laid over pink gives the mean of the two stops: red is 0.5 * 0.45 + 0.5 *
    // 0.95 = 0.70. The centre of corner pixel (99, 0) is (99.5, 0.5), which projects to (99.5 +
    // 0.5) / 200 = 0.5 along the diagonal.
    const QColor halfway = test::composite(palette::withAlpha(PMTheme::gradientBlue, 0.5), PMTheme::gradientPink);
    EXPECT_COLOR_NEAR(tile.pixelColor(99, 0), halfway, 4);
    EXPECT_COLOR_NEAR(tile.pixelColor(0, 99), halfway, 4);
    EXPECT_COLOR_NEAR(tile.pixelColor(99, 99), PMTheme::gradientBlue, 4);

    // Built from the rectangle it fills: a shape placed elsewhere shows both stops too.
    const QRectF offset(50, 40, 100, 10);
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.fillRect(offset, Theme::gradient(offset));
    }
    EXPECT_COLOR_NEAR(image.pixelColor(50, 45), Theme::gradientPink, 3);
    EXPECT_COLOR_NEAR(image.pixelColor(149, 45), Theme::gradientBlue, 3);
}

TEST(Palettes, TranslucentColoursLetTheBackgroundThrough)
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(PMTheme::card);
    {
        QPainter p(&image);
        p.fillRect(image.rect(), PMTheme::accentSoft);
    }
    // Worked for red: 0.18 * 178 + 0.82 * 32 is about 58, far from the 178 of the opaque accent.
    // The distance check below catches an alpha that was dropped on the way.
    EXPECT_COLOR_NEAR(image.pixelColor(5, 5), test::composite(PMTheme::accentSoft, PMTheme::card), 2);
    EXPECT_GT(test::colorDistance(image.pixelColor(5, 5), PMTheme::accent), 60);

    image.fill(Theme::background);
    {
        QPainter p(&image);
        p.fillRect(image.rect(), Theme::hairline);
    }
    const QColor line = image.pixelColor(5, 5);
    // White at alpha 0.08 over a background red of 10 gives 0.08 * 255 + 0.92 * 10, about 30. The
    // two bounds leave room around that value, but fail for opaque white and for a line that isn't
    // drawn at all.
    EXPECT_LT(line.red(), 40) << "a faint grey, not white";
    EXPECT_GT(line.red(), Theme::background.red());
}

TEST(Fonts, SizesAreLogicalPixelsInTheChosenFamilies)
{
    struct FontCase {
        const char* name;
        QFont font;
        int pixels;
        QFont::Weight weight;
        bool rounded;
    };
    const FontCase cases[] = {
        {"Theme.bodyFont", Theme::bodyFont(), 13, QFont::Normal, false},
        {"Theme.bodyEmphasisFont", Theme::bodyEmphasisFont(), 13, QFont::DemiBold, false},
        {"Theme.captionFont", Theme::captionFont(), 11, QFont::Normal, false},
        {"Theme.hudFont", Theme::hudFont(), 13, QFont::DemiBold, true},
        {"Theme.hudCompactFont", Theme::hudCompactFont(), 12, QFont::Normal, true},
        {"PMTheme.bodyFont", PMTheme::bodyFont(), 13, QFont::Normal, false},
    };
    for (const auto& c : cases) {
        // pixelSize() returns -1 for a font sized in points, so this also proves that the size was
        // set in pixels.
        EXPECT_EQ(c.font.pixelSize(), c.pixels) << c.name;
        EXPECT_EQ(c.font.weight(), c.weight) << c.name;
        EXPECT_EQ(c.font.family(), c.rounded ? fonts::roundedFamily() : fonts::textFamily()) << c.name;
    }
    // The Debian font packages the project installs are what gets used.
    if (QFontDatabase::families().contains(QStringLiteral("Inter"))) {
        // QFont::family() only repeats what was asked for, while QFontInfo tells which font was
        // matched. The check is skipped where the family isn't installed, as Qt would substitute
        // another one.
        EXPECT_EQ(QFontInfo(Theme::bodyFont()).family(), QStringLiteral("Inter"));
    }
    if (QFontDatabase::families().contains(QStringLiteral("Comfortaa"))) {
        EXPECT_EQ(QFontInfo(Theme::hudFont()).family(), QStringLiteral("Comfortaa"));
    }

    // A half-pixel size (the 12.5 of button labels) is asked for as such; the
    // font engine may round it to whole device pixels.
    const QFont half = fonts::font(12.5, QFont::DemiBold);
    // QFont::setPixelSize() takes whole numbers only, so a fraction has to travel as a point size.
    // At 96 dots per inch 12.5 pixels are 12.5 * 72 / 96 = 9.375 points, and this line converts
    // back.
    EXPECT_NEAR(half.pointSizeF() * 96.0 / 72.0, 12.5, 1e-6);
    EXPECT_TRUE(QFontInfo(fonts::font(13, QFont::Normal, FontDesign::monospaced)).fixedPitch());
}

} // namespace
