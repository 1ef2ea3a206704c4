/*
 * Checks the arithmetic that sizes and places the pill, and the choice of the screen it goes on,
 * without opening a window. Two parameterised suites run one table each: a row holds the screens
 * and inputs, and the suite's single body compares the result with the row's expected value.
 * Layout rows name a stage rather than a chrome width. The body derives the chrome with
 * hudRowChrome, so a change there also moves the expected frames of rows whose width comes from
 * their text.
 */
#include "HUDFakes.h"
#include "hud/HUDGeometry.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using namespace hud_metrics;
using test::notchedScreen;
using test::plainScreen;

TEST(HUDRowChrome, IsTheRowLessItsText)
{
    // 2 × 30 padding, glyph 22, two 4-pixel gaps, four 10-pixel spacings, trailing element.
    EXPECT_EQ(hudRowChrome(HUDStageKind::listening), 60 + 22 + 8 + 40 + 30);
    EXPECT_EQ(hudRowChrome(HUDStageKind::matching), 160);
    // Eight pixels less than the 160 above, which is what the same sum gives with a trailing
    // element of 22 instead of 30.
    for (auto kind : {HUDStageKind::success, HUDStageKind::failure, HUDStageKind::heard, HUDStageKind::state})
        EXPECT_EQ(hudRowChrome(kind), 152) << hudStageName(kind).toStdString();
}

TEST(HUDNotch, WidthIsTheGapBetweenBothAuxiliaryAreas)
{
    // Each auxiliary area is (1512 - 200) / 2 = 656 wide, so the left one ends at 656, the right
    // one starts at 856, and the gap is 200.
    EXPECT_EQ(hudNotchWidth(notchedScreen({0, 0, 1512, 982}, 200)), 200);
    HUDScreen oneSided = notchedScreen({0, 0, 1512, 982}, 200);
    // With one area gone there is no second edge to measure to, so the result is empty rather than
    // a width of zero.
    oneSided.auxiliaryTopRight.reset();
    EXPECT_FALSE(hudNotchWidth(oneSided));
    EXPECT_FALSE(hudNotchWidth(plainScreen({0, 0, 1920, 1080})));
}

// One row of the layout table. The name becomes part of the test's name, so it must be unique and
// hold just letters, digits or underscores. The frame is in desktop coordinates, and its height is
// the menu bar plus the 56-pixel body.
struct LayoutCase {
    const char* name;
    HUDScreen screen;
    qreal textWidth;
    HUDStageKind kind;
    QRectF frame;
    qreal dipWidth;
};

class HUDLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(HUDLayoutTable, SizesAndPlacesThePanel)
{
    const LayoutCase& c = GetParam();
    // The stage reaches hudLayout through its chrome alone: 300 pixels of text give 300 + 160 =
    // 460 when listening, but 300 + 152 = 452 when heard.
    const HUDLayout layout = hudLayout(c.screen, c.textWidth, hudRowChrome(c.kind));
    EXPECT_EQ(layout.frame, c.frame);
    EXPECT_EQ(layout.dipWidth, c.dipWidth);
    EXPECT_EQ(layout.bodyCornerRadius, 20);
    EXPECT_EQ(layout.dipDepth, 6);
    EXPECT_EQ(layout.dipShoulderRadius, 8);
}

const QRectF mac{0, 0, 1512, 982};
const QRectF hd{0, 0, 1920, 1080};

// The width is the rounded-up text plus chrome, held between the base width and 560, and the left
// edge centres it. For roundsUp, 300.1 becomes 301, 301 + 152 = 453, and (1920 - 453) / 2 = 733.5,
// so the position itself is not rounded.
INSTANTIATE_TEST_SUITE_P(Cases, HUDLayoutTable,
    ::testing::Values(
        // notch 200 + 2 × 60 overhang is the least width
        LayoutCase{"notchShortText", notchedScreen(mac, 200), 40, HUDStageKind::listening, {596, 0, 320, 93}, 200},
        // wider than the base: the text and its whole row, not a fixed 124
        LayoutCase{"notchMidText", notchedScreen(mac, 200), 300, HUDStageKind::listening, {526, 0, 460, 93}, 200},
        LayoutCase{"notchLongText", notchedScreen(mac, 200), 500, HUDStageKind::listening, {476, 0, 560, 93}, 200},
        // no notch: 304 + 120, centred
        LayoutCase{"plainShortText", plainScreen(hd), 40, HUDStageKind::listening, {748, 0, 424, 56}, 0},
        LayoutCase{"plainEmptyText", plainScreen(hd), 0, HUDStageKind::state, {748, 0, 424, 56}, 0},
        // exactly the widest pill: shown whole
        LayoutCase{"fitsExactly", plainScreen(hd), 400, HUDStageKind::listening, {680, 0, 560, 56}, 0},
        LayoutCase{"justTooWide", plainScreen(hd), 400.25, HUDStageKind::listening, {680, 0, 560, 56}, 0},
        // a fractional text width is rounded up, so it never falls short
        LayoutCase{"roundsUp", plainScreen(hd), 300.1, HUDStageKind::state, {733.5, 0, 453, 56}, 0},
        LayoutCase{"compactRow", plainScreen(hd), 300, HUDStageKind::heard, {734, 0, 452, 56}, 0},
        // the menu bar strip sits above the 56-pixel body
        LayoutCase{"menuBar24", plainScreen(hd, 24), 40, HUDStageKind::listening, {748, 0, 424, 80}, 0},
        LayoutCase{"menuBar37", plainScreen(hd, 37), 40, HUDStageKind::listening, {748, 0, 424, 93}, 0},
        // a second screen to the right and lower: centred on it, on its top edge
        LayoutCase{"offsetScreen", plainScreen({1920, 200, 1280, 1024}, 30), 40, HUDStageKind::listening,
            {2348, 200, 424, 86}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the screen table. Both indices count into this row's own list, and an empty expected
// value means that there is no screen to use, which differs from index 0.
struct TargetCase {
    const char* name;
    QList<HUDScreen> screens;
    std::optional<qsizetype> mainScreen;
    QString hudTarget;
    std::optional<qsizetype> expected;
};

class HUDTargetTable : public ::testing::TestWithParam<TargetCase> {};

TEST_P(HUDTargetTable, ChoosesTheScreen)
{
    const TargetCase& c = GetParam();
    EXPECT_EQ(hudTargetScreen(c.screens, c.mainScreen, c.hudTarget), c.expected);
}

// The same three screens appear in different list orders, so a row's expected index depends on its
// list: builtIn is 1 in {ext, builtIn} but 0 in {builtIn, ext, ext2}, where the focused index 2
// still wins over the notch.
const HUDScreen ext = plainScreen({0, 0, 1920, 1080});
const HUDScreen ext2 = plainScreen({1920, 0, 1920, 1080}, 0, QStringLiteral("DP-2"));
const HUDScreen builtIn = notchedScreen({3840, 0, 1512, 982}, 200);

INSTANTIATE_TEST_SUITE_P(Cases, HUDTargetTable,
    ::testing::Values(TargetCase{"builtInFindsTheNotch", {ext, builtIn}, 0, "builtIn", 1},
        TargetCase{"builtInWithoutNotchIsTheFirst", {ext, ext2}, 1, "builtIn", 0},
        TargetCase{"unknownValueActsAsBuiltIn", {ext, builtIn}, 0, "elsewhere", 1},
        TargetCase{"absentValueActsAsBuiltIn", {ext, builtIn}, 0, "", 1},
        TargetCase{"activeFollowsTheFocus", {builtIn, ext, ext2}, 2, "active", 2},
        TargetCase{"activeWithoutFocusFallsBackToTheNotch", {ext, builtIn}, std::nullopt, "active", 1},
        TargetCase{"activeWithBadIndexFallsBack", {ext, ext2}, 7, "active", 0},
        TargetCase{"noScreens", {}, std::nullopt, "active", std::nullopt},
        TargetCase{"noScreensBuiltIn", {}, std::nullopt, "builtIn", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pm
