#include "platform/Brightness.h"
#include "support/BacklightProperty.h"
#include "support/X11TestEnv.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

// The display's backlight property on the test desktop. Xvfb's output has
// none, as a desktop machine's monitor; the tests that need one give the
// output a client-made property of the driver's shape.
class X11Backlight : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::haveX11Desktop()); }
};

TEST_F(X11Backlight, WithoutThePropertyBrightnessFailsNamingIt)
{
    const auto brightness = makeDisplayBrightness();
    const auto level = brightness->level();
    ASSERT_FALSE(level);
    EXPECT_EQ(level.error(), QStringLiteral("no output has a Backlight property"));
    EXPECT_EQ(brightness->setLevel(3).error(), QStringLiteral("no output has a Backlight property"));
}

TEST_F(X11Backlight, ReadsAndSetsTheOutputsPropertyUnderEitherName)
{
    for (const char* name : {"Backlight", "BACKLIGHT"}) {
        SCOPED_TRACE(name);
        test::BacklightProperty property(name, 17, 10, 25);
        ASSERT_TRUE(property.ok());
        const auto brightness = makeDisplayBrightness();
        const auto level = brightness->level();
        ASSERT_TRUE(level) << level.error().toStdString();
        EXPECT_EQ(level->raw, 7);
        EXPECT_EQ(level->max, 15);

        ASSERT_TRUE(brightness->setLevel(8));
        EXPECT_EQ(property.value(), 18);
        ASSERT_TRUE(brightness->setLevel(40));
        EXPECT_EQ(property.value(), 25) << "limited to the top of the range";

        // A change made by someone else is what the next reading sees.
        property.set(12);
        EXPECT_EQ(brightness->level()->raw, 2);
    }
}

TEST_F(X11Backlight, APropertyWithoutLevelsIsAFailure)
{
    test::BacklightProperty property("Backlight", 4, 4, 4);
    ASSERT_TRUE(property.ok());
    const auto brightness = makeDisplayBrightness();
    const QString error = brightness->level().error();
    EXPECT_TRUE(error.startsWith(QStringLiteral("the Backlight property of ")) && error.endsWith(" has no levels"))
        << error.toStdString();
    EXPECT_FALSE(brightness->setLevel(1));
    EXPECT_EQ(property.value(), 4);
}

} // namespace
} // namespace pm
