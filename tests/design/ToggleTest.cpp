/*
 * Drives the inline toggle with clicks and setChecked() calls while a manual clock stands in for
 * real time, so each stage of the slide can be looked at without waiting. The knob's position runs
 * from 0 for off to 1 for on and is read directly, while rendered pixels confirm the drawing.
 * Whether a change slides or lands at once depends on the toggle being visible when it happens, so
 * the order of show(), setChecked() and clock.advance() matters in these tests.
 */
#include "design/PMInlineToggle.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pm;
using namespace std::chrono_literals;

namespace {

TEST(InlineToggle, ClickFlipsTheValueAndTheKnobSlidesOnItsSpring)
{
    // Declared before the toggle, so the clock and its scope are destroyed after it.
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    PMInlineToggle toggle;
    toggle.resize(toggle.sizeHint());
    // Lets show() make the widget visible as far as Qt is concerned, without a window appearing on
    // the desktop.
    toggle.setAttribute(Qt::WA_DontShowOnScreen);
    toggle.show();
    EXPECT_EQ(toggle.size(), QSize(34, 20));
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);

    const QImage off = test::render(toggle, QStringLiteral("toggle-off"), PMTheme::card);
    // Sampled on the side away from the knob; the render of the on state uses x = 6 for the same
    // reason.
    EXPECT_COLOR_NEAR(off.pixelColor(26, 10), PMTheme::field, 2) << "off track";
    EXPECT_COLOR_NEAR(off.pixelColor(17, 0), PMTheme::hairline, 3) << "hairline border when off";
    EXPECT_COLOR_NEAR(off.pixelColor(10, 10), Qt::white, 2) << "knob at the leading end";
    EXPECT_DOUBLE_EQ(toggle.knobRect().left(), 2.0);

    test::click(toggle, {17, 10});
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggled.count(), 1);
    clock.advance(50ms);
    const double midway = toggle.knobPosition();
    EXPECT_GT(midway, 0.05);
    EXPECT_LT(midway, 0.95) << "slides, does not jump";
    test::render(toggle, QStringLiteral("toggle-sliding"), PMTheme::card);
    clock.advance(2000ms);
    // An exact comparison: the spring has to come to rest on its target, not merely close to it.
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1.0);
    EXPECT_DOUBLE_EQ(toggle.knobRect().right(), 32.0) << "2 inside the trailing end";

    const QImage on = test::render(toggle, QStringLiteral("toggle-on"), PMTheme::card);
    EXPECT_COLOR_NEAR(on.pixelColor(24, 10), Qt::white, 2) << "knob at the trailing end";
    // The accent gradient, pink at the top-leading corner side.
    const QColor left = on.pixelColor(6, 10);
    EXPECT_GT(left.red(), left.green());
    EXPECT_GT(test::colorDistance(left, PMTheme::field), 100);

    // Set from the caller's binding: no signal loop, same slide.
    toggle.setChecked(false);
    clock.advance(2000ms);
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 0.0);

    toggle.setEnabled(false);
    const QImage disabled = test::render(toggle, QStringLiteral("toggle-disabled"), PMTheme::card);
    // Both images show an unchecked toggle with its knob at 0, so neither value nor position
    // accounts for the difference.
    EXPECT_NE(disabled, off);
    test::click(toggle, {17, 10});
    EXPECT_FALSE(toggle.isChecked());
}

TEST(InlineToggle, RetargetMidSlideKeepsMoving)
{
    ManualAnimationClock clock;
    PMInlineToggle toggle(nullptr, &clock);
    toggle.setAttribute(Qt::WA_DontShowOnScreen);
    toggle.show();
    toggle.setChecked(true);
    clock.advance(40ms);
    const double before = toggle.knobPosition();
    toggle.setChecked(false);
    // The clock hasn't moved between the two readings, so any difference would be a jump caused by
    // the new target.
    EXPECT_NEAR(toggle.knobPosition(), before, 1e-9) << "no jump when reversed mid-slide";
    clock.advance(16ms);
    EXPECT_GT(toggle.knobPosition(), 0.0);
}

// Settings pages are built afresh at every tab switch: a switch set before
// it is on screen is drawn in place at once; a change after that slides.
TEST(InlineToggle, AppearsWithItsValueAndSlidesOnlyWhenChangedOnScreen)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    QWidget page;
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    // A child created under a parent that is already shown stays hidden until its own show(),
    // which gives the state this test needs. The page owns the toggle and deletes it.
    auto* toggle = new PMInlineToggle(&page); // added to a page already on screen
    toggle->resize(toggle->sizeHint());
    toggle->setChecked(true);
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 1.0) << "no slide from off before it was ever shown";
    EXPECT_FALSE(toggle->isVisible());
    toggle->show();
    const QImage first = test::render(*toggle, QStringLiteral("toggle-appears-on"), PMTheme::card);
    EXPECT_COLOR_NEAR(first.pixelColor(24, 10), Qt::white, 2) << "the first frame has the knob at the trailing end";
    EXPECT_GT(test::colorDistance(first.pixelColor(6, 10), PMTheme::field), 100) << "and the track filled";

    toggle->setChecked(false);
    clock.advance(50ms);
    EXPECT_GT(toggle->knobPosition(), 0.05);
    EXPECT_LT(toggle->knobPosition(), 0.95) << "a change on screen slides";
    clock.advance(2000ms);
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 0.0);

    // Hidden again (another tab), a change is not animated for nobody.
    toggle->hide();
    toggle->setChecked(true);
    // Read without advancing the clock, so the position must have been set at once.
    EXPECT_DOUBLE_EQ(toggle->knobPosition(), 1.0);
}

} // namespace
