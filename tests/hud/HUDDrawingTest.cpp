#include "hud/MatchingDots.h"
#include "hud/NotchShape.h"
#include "hud/SiriEqualizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pm {
namespace {

TEST(SiriEqualizerBars, FiveBarsInA30PixelFrameAreCentred)
{
    const QList<QRectF> bars = equalizer::bars({30, 18}, 0.5f, 5, 1.0);
    ASSERT_EQ(bars.size(), 5);
    EXPECT_DOUBLE_EQ(bars.first().left(), 4.75);
    EXPECT_DOUBLE_EQ(bars.last().right() - bars.first().left(), 20.5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(bars[i].width(), 2.5);
        EXPECT_NEAR(bars[i].center().y(), 9, 1e-9) << "centred vertically";
    }
    EXPECT_TRUE(equalizer::bars({30, 18}, 0.5f, 0, 1.0).isEmpty());
    EXPECT_TRUE(equalizer::bars({30, 18}, 0.5f, -3, 1.0).isEmpty());
}

TEST(SiriEqualizerBars, LevelFollowsTheAmplitude)
{
    const std::pair<float, double> cases[] = {{0, 0.2}, {0.0025f, 0.2}, {0.05f, 0.58}, {0.1025f, 1.0}, {0.5f, 1.0},
        {-1, 0.2}, {std::numeric_limits<float>::quiet_NaN(), 0.2}, {std::numeric_limits<float>::infinity(), 0.2}};
    for (const auto& [amplitude, level] : cases)
        EXPECT_NEAR(equalizer::level(amplitude), level, 1e-6) << amplitude;
}

TEST(SiriEqualizerBars, QuietOrBrokenLevelsStandStillInTheLowPattern)
{
    const QSizeF size(30, 18);
    for (const float quiet : {0.0f, 0.019f, std::numeric_limits<float>::quiet_NaN(),
             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(quiet);
        EXPECT_FALSE(equalizer::animates(quiet));
        const QList<QRectF> early = equalizer::bars(size, quiet, 5, 0.0);
        EXPECT_EQ(equalizer::bars(size, quiet, 5, 12.3), early) << "time does not move still bars";
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(early[i].height(), equalizer::level(quiet) * (std::sin(i * 0.45) * 0.45 + 0.55) * 18, 1e-9);
    }
    EXPECT_TRUE(equalizer::animates(0.02f));
    EXPECT_NE(equalizer::bars(size, 0.05f, 5, 0.0), equalizer::bars(size, 0.05f, 5, 0.3));
    // Heights swing between 0.1 and 1.0 of level x H.
    const double t = (std::numbers::pi / 2) / 3.5;
    EXPECT_NEAR(equalizer::bars(size, 0.05f, 5, t)[0].height(), 0.58 * 18, 1e-5);
}

TEST(MatchingDotsCentres, ThreeDotsCentredAndLifted)
{
    const QList<QPointF> at0 = matching_dots::centres({30, 18}, 0);
    ASSERT_EQ(at0.size(), 3);
    EXPECT_NEAR(at0[0].x(), 5.2, 1e-9);
    EXPECT_NEAR(at0[1].x(), 15.0, 1e-9);
    EXPECT_NEAR(at0[2].x(), 24.8, 1e-9);
    EXPECT_NEAR(at0[0].y(), 9 - 1.25, 1e-9); // sin(0) = 0: half lifted
    // A dot at the top of its rise is 2.5 above the centre line, and repeats every 1/1.2 s.
    const double top = 0.5 / 2.4;
    EXPECT_NEAR(matching_dots::centres({30, 18}, top)[0].y(), 9 - 2.5, 1e-9);
    EXPECT_NEAR(matching_dots::centres({30, 18}, top + 1 / 1.2)[0].y(), 9 - 2.5, 1e-9);
    // The dot on the right runs 0.175 s ahead of the one on its left.
    EXPECT_NEAR(matching_dots::centres({30, 18}, top - 0.175)[1].y(), 9 - 2.5, 1e-9);
}

struct ShapeCase {
    QSizeF size;
    qreal radius;
};

TEST(NotchShapeOutline, SquareTopRoundedBottom)
{
    for (const auto& [size, r] : {ShapeCase{{424, 93}, 20}, ShapeCase{{30, 18}, 9}, ShapeCase{{560, 56}, 20}}) {
        SCOPED_TRACE(size.width());
        const QPainterPath path = notchShapePath(QRectF(QPointF(0, 0), size), 20);
        const qreal w = size.width(), h = size.height();
        EXPECT_EQ(path.boundingRect(), QRectF(0, 0, w, h));
        EXPECT_TRUE(path.contains(QPointF(0.2, 0.2))) << "square top corners";
        EXPECT_TRUE(path.contains(QPointF(w - 0.2, 0.2)));
        // The bottom corners start r above the bottom edge and r in from the sides.
        EXPECT_TRUE(path.contains(QPointF(w - 0.2, h - r - 0.2)));
        EXPECT_FALSE(path.contains(QPointF(w - 0.5, h - 0.5)));
        EXPECT_FALSE(path.contains(QPointF(0.5, h - 0.5)));
        EXPECT_TRUE(path.contains(QPointF(r + 0.2, h - 0.2)));
        // A quadratic corner passes through (w - r/4, h - r/4) at its middle, not a circle's 0.29 r.
        EXPECT_TRUE(path.contains(QPointF(w - r * 0.27, h - r * 0.27)));
    }
}

} // namespace
} // namespace pm
