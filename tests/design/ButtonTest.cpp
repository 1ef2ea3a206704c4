/*
 * Builds buttons of the different styles and checks them in three ways: by the shape, scale and
 * opacity they report, by the colours of pixels in a rendered image, and by the clicks they emit.
 * Animation time comes from a hand-driven clock, so a press moves on only when a test advances it.
 * The usual path is show, press, advance part way, read, advance past the end, read again, then
 * release and do the same back. Sample points are derived from the button's shape or rectangle, so
 * a button needs its final size before it is rendered.
 */
#include "design/PMButton.h"
#include "design/RenderSupport.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pm;
using namespace std::chrono_literals;

namespace {

// The test framework makes a new fixture object for each test, so time advanced in one test does
// not carry over into the next.
class ButtonTest : public ::testing::Test {
protected:
    // Declared before the scope that refers to it: members are built in this order and destroyed
    // in the reverse one, so the clock outlives its scope.
    ManualAnimationClock clock;
    ScopedAnimationClock scoped{clock};

    // Hands the caller an owned button at its hinted size, visible to Qt without a window
    // appearing. The attribute has to be set before show(). The size fits the style and label
    // given here, so a test that adds a symbol afterwards must resize again.
    std::unique_ptr<PMButton> shown(ButtonStyle style, const QString& label)
    {
        auto b = std::make_unique<PMButton>(style, label);
        b->resize(b->sizeHint());
        b->setAttribute(Qt::WA_DontShowOnScreen);
        b->show();
        return b;
    }
};

TEST_F(ButtonTest, ShapeSizesFollowPaddingAndMinimumFrames)
{
    struct Case {
        ButtonStyle style;
        double padH, padV, minW, minH;
    };
    // Paddings are per side. A minimum frame applies to the label before the padding is added, and
    // 0 leaves the label's own size to decide.
    const Case cases[] = {
        {ButtonStyle::primary, 18, 9, 0, 0},
        {ButtonStyle::secondary, 16, 9, 0, 0},
        {ButtonStyle::ghost, 12, 8, 0, 0},
        {ButtonStyle::siriGradient, 24, 0, 220, 36},
        {ButtonStyle::secondaryPill, 20, 0, 140, 36},
    };
    for (const auto& c : cases) {
        PMButton b(c.style, QStringLiteral("Go"));
        const QFontMetricsF fm(b.labelFont());
        // The text measure is rounded up to whole pixels before padding, so the exact comparisons
        // below hold only if the button rounds in the same place.
        const QSizeF label(std::ceil(fm.horizontalAdvance(QStringLiteral("Go"))), std::ceil(fm.height()));
        EXPECT_DOUBLE_EQ(b.shapeSize().width(), std::max(label.width(), c.minW) + 2 * c.padH) << int(c.style);
        EXPECT_DOUBLE_EQ(b.shapeSize().height(), std::max(label.height(), c.minH) + 2 * c.padV) << int(c.style);
        // The hint may be wider than the shape, but a narrower one would cut the shape off.
        EXPECT_GE(b.sizeHint().width(), b.shapeSize().width());
    }
    // The gradient pill with a short label: 220 plus 24 on each side.
    EXPECT_EQ(PMButton(ButtonStyle::siriGradient, QStringLiteral("Go")).shapeSize(), QSizeF(268, 36));
    // The minimum frame of 140 wins over the short label, and 20 on each side makes 180. The
    // height is the minimum 36, with no vertical padding.
    EXPECT_EQ(PMButton(ButtonStyle::secondaryPill, QStringLiteral("Back")).shapeSize(), QSizeF(180, 36));
    // A symbol sits 6 before the label.
    PMButton withSymbol(ButtonStyle::secondary, QStringLiteral("Go"));
    // Measured before the symbol is set, so that label width and padding cancel out in the
    // difference and just the symbol box and its gap remain.
    const double plain = withSymbol.shapeSize().width();
    withSymbol.setSymbol(QStringLiteral("plus"));
    EXPECT_NEAR(withSymbol.shapeSize().width() - plain, symbols::boxSide(12.5) + 6, 1e-9);
}

TEST_F(ButtonTest, LabelsArePlainText)
{
    PMButton b(ButtonStyle::secondary, QStringLiteral("Save & <b>Close</b>"));
    EXPECT_TRUE(b.shortcut().isEmpty()) << "no mnemonic taken from an ampersand";
    const QFontMetricsF fm(b.labelFont());
    // The text is measured with its ampersand and tags as literal characters; 32 is the secondary
    // style's padding of 16 on both sides. If the label were read as rich text, the tags would
    // take no width and this would fail.
    EXPECT_DOUBLE_EQ(b.shapeSize().width(), std::ceil(fm.horizontalAdvance(b.text())) + 32);
}

// A trailing symbol (Next's chevron) sits 6 after the label; with a leading
// one too, the label stays between them.
TEST_F(ButtonTest, ATrailingSymbolFollowsTheLabel)
{
    auto b = shown(ButtonStyle::primary, QStringLiteral("Next"));
    const double plain = b->shapeSize().width();
    b->setTrailingSymbol(QStringLiteral("chevron.right"));
    // Set before the box side is worked out and before the resize, because the symbol's point size
    // changes the width the button asks for.
    b->setSymbolFont(10, QFont::Bold);
    const double side = symbols::boxSide(10);
    EXPECT_NEAR(b->shapeSize().width() - plain, side + 6, 1e-9);
    // shown() sized the button for the label alone; without this the render would lack room for
    // the chevron.
    b->resize(b->sizeHint());
    const QImage image = test::render(*b, QStringLiteral("button-primary-trailing-chevron"), PMTheme::panel);

    // The label's ink ends before the gap; the chevron's white ink lies in the
    // last symbol box before the right padding.
    const QRectF shape = b->shapeRect();
    // Worked back from the right edge: 18 of padding, the symbol box, then the gap of 6. What is
    // left of that is the label.
    const double labelRight = shape.right() - 18 - side - 6;
    // Counts light pixels in the columns from left up to, but not including, right. Four rows at
    // the top and bottom are skipped to keep the shape's edge out of the count, and lightness
    // above 200 of 255 separates white ink from the accent fill.
    auto whiteIn = [&](double left, double right) {
        int count = 0;
        for (int x = int(std::ceil(left)); x < int(right); ++x)
            for (int y = int(shape.top()) + 4; y < int(shape.bottom()) - 4; ++y)
                count += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        return count;
    };
    EXPECT_GT(whiteIn(shape.right() - 18 - side, shape.right() - 18), 3) << "the chevron is drawn";
    // The strip is narrowed by 1 on the label's side and 0.5 on the chevron's, so that a softened
    // glyph edge does not count as ink in the gap.
    EXPECT_EQ(whiteIn(labelRight + 1, shape.right() - 18 - side - 0.5), 0) << "6 points of gap";
    EXPECT_EQ(whiteIn(shape.right() - 17, shape.right()), 0) << "nothing in the padding";

    // Both symbols: the label moves right by the leading symbol and its gap.
    PMButton both(ButtonStyle::secondary, QStringLiteral("Go"));
    const double bare = both.shapeSize().width();
    both.setSymbol(QStringLiteral("play.fill"));
    both.setTrailingSymbol(QStringLiteral("chevron.right"));
    EXPECT_NEAR(both.shapeSize().width() - bare, 2 * (symbols::boxSide(12.5) + 6), 1e-9);
    // Symbols alone: one gap between them.
    PMButton icons(ButtonStyle::secondary);
    icons.setSymbol(QStringLiteral("play.fill"));
    icons.setTrailingSymbol(QStringLiteral("chevron.right"));
    // Two boxes, one gap of 6 and twice 16 of padding. An empty label must not bring a second gap
    // with it.
    EXPECT_NEAR(icons.shapeSize().width(), 2 * symbols::boxSide(12.5) + 6 + 32, 1e-9);
}

TEST_F(ButtonTest, SettingsButtonsSpringToNinetySevenPercentWhilePressed)
{
    auto b = shown(ButtonStyle::primary, QStringLiteral("Save"));
    QSignalSpy clicked(b.get(), &QAbstractButton::clicked);
    const QPoint centre = b->shapeRect().center().toPoint();
    test::press(*b, centre);
    // Long enough for the spring to have started and too short for it to have settled, so an
    // immediate jump to the pressed scale is told apart by the later samples of the release.
    clock.advance(40ms);
    const double midway = b->currentScale();
    EXPECT_LT(midway, 1.0);
    EXPECT_GT(midway, 0.95);
    clock.advance(1000ms);
    // Compared exactly: once the spring has run out, the scale has to land on its target and not
    // merely come close to it.
    EXPECT_DOUBLE_EQ(b->currentScale(), motion::buttonPressedScale);
    const QImage pressed = test::render(*b, QStringLiteral("button-primary-pressed"), PMTheme::panel);
    test::release(*b, centre);
    EXPECT_EQ(clicked.count(), 1);
    clock.advance(30ms);
    EXPECT_LT(b->currentScale(), 1.0) << "the release animates too";
    clock.advance(1000ms);
    EXPECT_DOUBLE_EQ(b->currentScale(), 1.0);
    const QImage released = test::render(*b, QStringLiteral("button-primary"), PMTheme::panel);
    // Scaled about its centre: the pressed shape's left edge moves in.
    const int y = int(b->shapeRect().center().y());
    // One pixel inside the released shape. Shrinking to 97 % about the centre moves each side in
    // by 1.5 % of the width, about 1.2 pixels for a shape 80 wide, which is why the pressed image
    // is sampled one pixel further out.
    const int left = int(b->shapeRect().left()) + 1;
    EXPECT_GT(test::colorDistance(released.pixelColor(left, y), PMTheme::panel), 40);
    EXPECT_LT(test::colorDistance(pressed.pixelColor(left - 1, y), PMTheme::panel), 40);
}

TEST_F(ButtonTest, PrimaryFillAndShadowAndTheDisabledLook)
{
    auto b = shown(ButtonStyle::primary, QStringLiteral("Continue"));
    const QRectF s = b->shapeRect();
    const QImage normal = test::render(*b, QStringLiteral("button-primary-normal"), PMTheme::panel);
    // The accent gradient runs top-leading to bottom-trailing over the shape.
    const QColor topLeft = normal.pixelColor(int(s.left()) + 4, int(s.top()) + 4);
    // Both samples lie 4 in from opposite corners, clear of the rounding and the label. Red must
    // fall and blue must rise between them, which fixes the gradient's direction without tying the
    // test to exact colours.
    const QColor bottomRight = normal.pixelColor(int(s.right()) - 4, int(s.bottom()) - 4);
    EXPECT_GT(topLeft.red(), bottomRight.red());
    EXPECT_LT(topLeft.blue(), bottomRight.blue());
    // The shadow shows under the bottom edge.
    const QColor underneath = normal.pixelColor(int(s.center().x()), int(s.bottom()) + 3);
    // The threshold is low because a soft shadow differs little from the panel.
    EXPECT_GT(test::colorDistance(underneath, PMTheme::panel), 3);
    // Rounded corners: the very corner pixel is not filled.
    EXPECT_LT(test::colorDistance(normal.pixelColor(int(s.left()), int(s.top())), PMTheme::panel), 30);

    b->setDisabledLook(true);
    const QImage flat = test::render(*b, QStringLiteral("button-primary-disabled-look"), PMTheme::panel);
    // The same flat colour is expected near both corners, which also shows that the gradient is
    // gone and not just faded.
    const QColor expected = test::composite(palette::withAlpha(PMTheme::accent, 0.35), PMTheme::panel);
    EXPECT_COLOR_NEAR(flat.pixelColor(int(s.left()) + 4, int(s.top()) + 4), expected, 3);
    EXPECT_COLOR_NEAR(flat.pixelColor(int(s.right()) - 4, int(s.bottom()) - 4), expected, 3);
    EXPECT_COLOR_NEAR(flat.pixelColor(int(s.center().x()), int(s.bottom()) + 3), PMTheme::panel, 1) << "no shadow";

    // The look alone does not stop the button: it still presses and fires.
    QSignalSpy clicked(b.get(), &QAbstractButton::clicked);
    test::press(*b, s.center().toPoint());
    clock.advance(1000ms);
    EXPECT_DOUBLE_EQ(b->currentScale(), motion::buttonPressedScale);
    test::release(*b, s.center().toPoint());
    EXPECT_EQ(clicked.count(), 1);

    // A disabled widget shows the same look and ignores clicks.
    b->setDisabledLook(false);
    // The flag was cleared first, so the look reported next can come only from the widget being
    // disabled. The click count stays at the 1 reached above.
    b->setEnabled(false);
    EXPECT_TRUE(b->showsDisabledLook());
    test::click(*b, s.center().toPoint());
    EXPECT_EQ(clicked.count(), 1);
}

// A disabled button shows its own style faded, never the primary's flat
// violet; only the primary has a look of its own.
TEST_F(ButtonTest, EachStyleHasItsOwnDisabledLook)
{
    struct Case {
        ButtonStyle style;
        const char* name;
        QColor background;
    };
    const Case cases[] = {
        {ButtonStyle::secondary, "secondary", PMTheme::panel},
        {ButtonStyle::ghost, "ghost", PMTheme::panel},
        {ButtonStyle::siriGradient, "pill-gradient", Theme::background},
        {ButtonStyle::secondaryPill, "pill-secondary", Theme::background},
    };
    const QColor primaryFlat = test::composite(palette::withAlpha(PMTheme::accent, 0.35), PMTheme::panel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = shown(c.style, QStringLiteral("Continue"));
        b->setSymbol(QStringLiteral("plus"));
        b->resize(b->sizeHint());
        b->setDisabledLook(true);
        // Serves as the reference for the faded colours, so it must be taken before the button is
        // disabled. The flag is already set at this point and must leave this picture unaffected.
        const QImage enabled = test::render(*b, QStringLiteral("button-%1-enabled").arg(c.name), c.background);
        EXPECT_FALSE(b->showsDisabledLook()) << "the flag is the primary style's alone";
        b->setEnabled(false);
        EXPECT_TRUE(b->showsDisabledLook());
        const QImage disabled = test::render(*b, QStringLiteral("button-%1-disabled").arg(c.name), c.background);

        // Its own fill (clear for the ghost) and border, faded to 40 % over the background.
        const QRectF s = b->shapeRect();
        const int cy = int(s.center().y());
        // Predicts a disabled pixel from the enabled one at the same place. A channel of 100 over
        // a background of 20 becomes 0.4 * 100 + 0.6 * 20 = 52.
        auto faded
            = [&](QPoint at) { return test::composite(palette::withAlpha(enabled.pixelColor(at), 0.4), c.background); };
        // Six in from the left is past the border but still within the padding, whose smallest
        // value here is 12, so no symbol or label ink is hit.
        const QPoint fill(int(s.left()) + 6, cy);
        const QPoint edge(int(s.left()), cy);
        EXPECT_COLOR_NEAR(disabled.pixelColor(fill), faded(fill), 2);
        EXPECT_COLOR_NEAR(disabled.pixelColor(edge), faded(edge), 2);
        // Symbol and label: the brightest ink keeps 40 % of its contrast.
        auto brightest = [&](const QImage& image) {
            // Finds the highest grey value in the shape and takes the background's grey off it.
            // With a background of 20, ink of 220 gives 200; faded to 100 it gives 80, a ratio of
            // 0.4.
            int best = 0;
            for (int y = int(s.top()); y < int(s.bottom()); ++y)
                for (int x = int(s.left()); x < int(s.right()); ++x)
                    best = std::max(best, qGray(image.pixel(x, y)));
            return best - qGray(c.background.rgb());
        };
        EXPECT_NEAR(double(brightest(disabled)) / brightest(enabled), 0.4, 0.08);
        EXPECT_GT(test::colorDistance(disabled.pixelColor(fill), primaryFlat), 20) << "not the primary's violet";
        // Nothing of it reaches beyond the shape: no shadow.
        const QRect around = b->shapeRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        int outside = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x)
                outside += !around.contains(x, y) && test::colorDistance(disabled.pixelColor(x, y), c.background) > 1;
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(ButtonTest, SecondaryGhostAndFocusLooks)
{
    auto secondary = shown(ButtonStyle::secondary, QStringLiteral("Cancel"));
    const QImage sec = test::render(*secondary, QStringLiteral("button-secondary"), PMTheme::panel);
    EXPECT_COLOR_NEAR(sec.pixelColor(4, sec.height() / 2), PMTheme::raised, 2);

    auto ghost = shown(ButtonStyle::ghost, QStringLiteral("Skip"));
    const QImage idle = test::render(*ghost, QStringLiteral("button-ghost"), PMTheme::panel);
    const QPoint inside(5, ghost->height() / 2);
    EXPECT_COLOR_NEAR(idle.pixelColor(inside), PMTheme::panel, 1) << "clear fill";
    EXPECT_COLOR_NEAR(idle.pixelColor(0, ghost->height() / 2), PMTheme::hairline, 3) << "border inside the edge";
    // The pressed fill comes and goes with the press spring, as the scale does.
    const QPoint fillAt(ghost->rect().center().x(), 6);
    // Renders again on each call, so the colour belongs to the clock's present time. The sample
    // sits 6 below the top, within the ghost's vertical padding of 8 and so above the label.
    auto fillNow = [&](const char* name) {
        return test::render(*ghost, QString::fromLatin1(name), PMTheme::panel).pixelColor(fillAt);
    };
    test::press(*ghost, ghost->rect().center());
    EXPECT_COLOR_NEAR(fillNow("button-ghost-pressed-0ms"), PMTheme::panel, 1) << "no jump at the press";
    clock.advance(30ms);
    const QColor pressing = fillNow("button-ghost-pressed-30ms");
    // Being away from both end colours proves a blend in progress; either check alone would also
    // pass for a finished or an unstarted change.
    EXPECT_GT(test::colorDistance(pressing, PMTheme::panel), 1);
    EXPECT_GT(test::colorDistance(pressing, PMTheme::raised), 1);
    clock.advance(1000ms);
    EXPECT_COLOR_NEAR(fillNow("button-ghost-pressed"), PMTheme::raised, 3);
    test::release(*ghost, ghost->rect().center());
    clock.advance(30ms);
    const QColor releasing = fillNow("button-ghost-released-30ms");
    EXPECT_GT(test::colorDistance(releasing, PMTheme::panel), 1);
    EXPECT_GT(test::colorDistance(releasing, PMTheme::raised), 1);
    clock.advance(1000ms);
    EXPECT_COLOR_NEAR(fillNow("button-ghost-released"), PMTheme::panel, 1);

    // Stops the test here if focus cannot be gained, since the comparison of the two pictures
    // would then mean nothing.
    ASSERT_TRUE(test::focus(*secondary));
    const QImage focused = test::render(*secondary, QStringLiteral("button-secondary-focused"), PMTheme::panel);
    EXPECT_NE(focused, sec) << "keyboard focus shows";
}

TEST_F(ButtonTest, PillButtonsShrinkAndDimWithAnEaseOut)
{
    struct Case {
        ButtonStyle style;
        double pressedOpacity;
        const char* name;
    };
    for (const Case c : {Case{ButtonStyle::siriGradient, 0.9, "pill-gradient"},
             Case{ButtonStyle::secondaryPill, 0.8, "pill-secondary"}}) {
        auto b = shown(c.style, QStringLiteral("Continue"));
        test::render(*b, QString::fromLatin1(c.name), Theme::background);
        test::press(*b, b->shapeRect().center().toPoint());
        // Half of the 120 ms run, so the scale must lie strictly between its two ends. The second
        // 60 ms reaches the end exactly, where scale and opacity are compared without tolerance.
        clock.advance(60ms);
        EXPECT_LT(b->currentScale(), 1.0);
        EXPECT_GT(b->currentScale(), motion::pillPressedScale);
        clock.advance(60ms);
        EXPECT_DOUBLE_EQ(b->currentScale(), motion::pillPressedScale) << c.name << " done within 0.12 s";
        EXPECT_DOUBLE_EQ(b->currentOpacity(), c.pressedOpacity) << c.name;
        test::render(*b, QString::fromLatin1(c.name) + QStringLiteral("-pressed"), Theme::background);
        test::release(*b, b->shapeRect().center().toPoint());
        clock.advance(120ms);
        EXPECT_DOUBLE_EQ(b->currentScale(), 1.0);
        EXPECT_DOUBLE_EQ(b->currentOpacity(), 1.0);
    }
    // The gradient pill runs pink to blue leading to trailing on its capsule.
    auto g = shown(ButtonStyle::siriGradient, QStringLiteral("Go"));
    const QImage image = test::render(*g, QStringLiteral("pill-gradient-short"), Theme::background);
    const QRectF s = g->shapeRect();
    EXPECT_EQ(s.size(), QSizeF(268, 36));
    // 18 in is where the round end meets the straight part. That is about 7 % of the 268 width, so
    // the gradient has already moved a little off pure pink, hence the tolerance of 12.
    EXPECT_COLOR_NEAR(image.pixelColor(int(s.left()) + 18, int(s.center().y())), Theme::gradientPink, 12);
    EXPECT_COLOR_NEAR(image.pixelColor(int(s.right()) - 18, int(s.center().y())), Theme::gradientBlue, 12);
    // Capsule ends of radius 18: inside the end circle is filled, its corner is not.
    EXPECT_GT(test::colorDistance(image.pixelColor(int(s.left()) + 18, int(s.top()) + 4), Theme::background), 30);
    // The end circle's centre is 18 in and 18 down. This point is 15 away from it on both axes,
    // about 21 in all and outside the radius; the filled sample above is 14 straight up from the
    // centre and inside.
    EXPECT_COLOR_NEAR(image.pixelColor(int(s.left()) + 3, int(s.top()) + 3), Theme::background, 20)
        << "only the shadow";
    EXPECT_TRUE(g->prominent());
}

} // namespace
