/*
 * Checks how XRandrBrightness turns the backlight values of X outputs into levels and back, with a
 * fake in place of the X server. The fake hands out the outputs it was given, notes each write as
 * "name=value" in a list the test owns, and can be told to fail a read or refuse one output. The
 * first tests call XRandrBrightness directly; the later ones put it behind SystemControls to see
 * how far one brightness step moves the raw value and what a failed step says.
 */
#include "actions/ActionErrorText.h"
#include "actions/SystemControls.h"
#include "platform/linux/x11/XRandrBacklight.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace pm {

// GoogleTest finds this through the argument's namespace, so it has to stay in pm itself and
// outside the unnamed namespace below. Failed comparisons then print the description.
void PrintTo(const ActionResult& r, std::ostream* os) { *os << describe(r).toStdString(); }

namespace {

using x11::BacklightOutput;

// Outputs as a driver would report them; writes are recorded and kept.
class FakeProperties final : public x11::BacklightProperties {
public:
    // `writes` is not owned and must outlive the fake. The test keeps the list because the fake
    // itself is handed over to XRandrBrightness.
    explicit FakeProperties(std::vector<BacklightOutput> outputs, QStringList* writes)
        : m_outputs(std::move(outputs))
        , m_writes(writes)
    {
    }
    Result<std::vector<BacklightOutput>> read() override
    {
        // An empty text means that reading works.
        if (!readError.isEmpty())
            return Result<std::vector<BacklightOutput>>::failure(readError);
        return m_outputs;
    }
    Status write(const BacklightOutput& output, long value) override
    {
        *m_writes << QStringLiteral("%1=%2").arg(output.name).arg(value);
        // The attempt is in the list by now, so a refused write shows there too, while the stored
        // value stays as it was.
        if (output.name == refusing)
            return failed(QStringLiteral("BadAccess"));
        // Keeps the new value for a later read, as a real output would.
        for (BacklightOutput& o : m_outputs)
            if (o.name == output.name)
                o.value = value;
        return succeeded();
    }
    // Public so that a test can switch failures on after the fake has been handed over.
    QString readError;
    QString refusing;

private:
    std::vector<BacklightOutput> m_outputs;
    QStringList* m_writes;
};

BacklightOutput output(const char* name, long value, long lowest, long highest)
{
    return {QString::fromLatin1(name), value, lowest, highest};
}

ActionResult unknown(const QString& text) { return ActionResult::failure(ActionError::unknown(text)); }

TEST(DisplayBrightness, LevelsCountFromTheBottomOfTheDriversRange)
{
    // `level` is what a read gives first; `status` and `writes` are what setting `set` leads to
    // afterwards.
    struct Case {
        const char* name;
        std::vector<BacklightOutput> outputs;
        int set;
        Result<BrightnessLevel> level; // before the set
        Status status;
        QStringList writes;
    };
    const auto level = [](int raw, int max) { return Result<BrightnessLevel>(BrightnessLevel{raw, max}); };
    const auto noLevel = [](const char* why) { return Result<BrightnessLevel>::failure(QString::fromLatin1(why)); };
    // A level is the raw value less the bottom of the range: 60 in 10..110 reads as 50 of 100, and
    // setting 51 writes 10 + 51 = 61. With several outputs the first one with levels sets the
    // scale, and the others follow in proportion: 75 of 100 on a range of 0..10 is 7.5, written as
    // 8.
    const Case cases[] = {
        {"a range from zero", {output("eDP-1", 7, 0, 15)}, 8, level(7, 15), succeeded(), {"eDP-1=8"}},
        {"a range that starts above zero", {output("LVDS1", 60, 10, 110)}, 51, level(50, 100), succeeded(),
            {"LVDS1=61"}},
        {"a value the driver reports outside its range", {output("eDP-1", 300, 0, 255)}, 254, level(255, 255),
            succeeded(), {"eDP-1=254"}},
        {"a level above the top is the top", {output("eDP-1", 3, 0, 15)}, 99, level(3, 15), succeeded(), {"eDP-1=15"}},
        {"a level below zero is the bottom", {output("LVDS1", 12, 10, 20)}, -4, level(2, 10), succeeded(),
            {"LVDS1=10"}},
        {"every output moves by its own range", {output("eDP-1", 50, 0, 100), output("DP-2", 0, 0, 10)}, 75,
            level(50, 100), succeeded(), {"eDP-1=75", "DP-2=8"}},
        {"an output with one value has no levels", {output("eDP-1", 5, 5, 5)}, 3,
            noLevel("the Backlight property of eDP-1 has no levels"),
            failed(QStringLiteral("the Backlight property of eDP-1 has no levels")), {}},
        {"an output without levels is passed over", {output("VGA-1", 0, 0, 0), output("eDP-1", 2, 0, 4)}, 3,
            level(2, 4), succeeded(), {"eDP-1=3"}},
        {"no output with the property", {}, 1, noLevel("no output has a Backlight property"),
            failed(QStringLiteral("no output has a Backlight property")), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before `brightness`, whose fake writes into it until the end of the round.
        QStringList writes;
        x11::XRandrBrightness brightness(std::make_unique<FakeProperties>(c.outputs, &writes));
        const auto read = brightness.level();
        // Has to stop the test, since the branches below read the expected level or the expected
        // error according to how the read went.
        ASSERT_EQ(read.ok(), c.level.ok()) << read.error().toStdString();
        if (read) {
            EXPECT_EQ(read->raw, c.level->raw);
            EXPECT_EQ(read->max, c.level->max);
        } else {
            EXPECT_EQ(read.error(), c.level.error());
        }
        const Status set = brightness.setLevel(c.set);
        EXPECT_EQ(set.ok(), c.status.ok());
        EXPECT_EQ(set.error(), c.status.error());
        EXPECT_EQ(writes, c.writes);
    }
}

TEST(DisplayBrightness, FailuresNameTheServerOrTheOutput)
{
    QStringList writes;
    auto properties = std::make_unique<FakeProperties>(
        std::vector<BacklightOutput>{output("eDP-1", 1, 0, 9), output("DP-1", 1, 0, 9)}, &writes);
    // Taken before the pointer is moved. The object itself stays where it is, so the reference
    // holds as long as `brightness` lives.
    FakeProperties& fake = *properties;
    x11::XRandrBrightness brightness(std::move(properties));

    // A refused output does not keep the others from their new level.
    fake.refusing = QStringLiteral("eDP-1");
    EXPECT_EQ(brightness.setLevel(4).error(), QStringLiteral("cannot set the Backlight property of eDP-1: BadAccess"));
    // The refused attempt comes first and DP-1 still gets its value, although the call as a whole
    // reports an error.
    EXPECT_EQ(writes, (QStringList{"eDP-1=4", "DP-1=4"}));

    fake.readError = QStringLiteral("Cannot open X display :99");
    EXPECT_EQ(
        brightness.level().error(), QStringLiteral("cannot read the Backlight property: Cannot open X display :99"));
    // Drops the writes of the first part, so that the list shows only what setLevel does when the
    // reading fails.
    writes.clear();
    EXPECT_FALSE(brightness.setLevel(5));
    EXPECT_TRUE(writes.isEmpty()) << "nothing is written without a reading";
}

// The brightness steps of the system controls on this control: a sixteenth
// of the range, and never less than one of the driver's own steps.
TEST(DisplayBrightness, AStepMovesAtLeastOneRawStep)
{
    struct Case {
        const char* name;
        SystemAction action;
        BacklightOutput before;
        QStringList writes;
    };
    // A sixteenth of 1000 is 62.5: up from 500 gives 562.5, written as 563, and down gives 437.5,
    // written as 438. So it is the target that is rounded; a step rounded to 63 would end at 437
    // on the way down. For 15 levels a sixteenth is less than one and the step becomes one, 7 to
    // 8. Raw 11 in 10..13 is level 1 of 3, and a step up makes it level 2, raw 12.
    const Case cases[] = {
        {"a sixteenth of a fine range", SystemAction::brightnessUp, output("eDP-1", 500, 0, 1000), {"eDP-1=563"}},
        {"down on a fine range", SystemAction::brightnessDown, output("eDP-1", 500, 0, 1000), {"eDP-1=438"}},
        {"fifteen levels move one", SystemAction::brightnessUp, output("eDP-1", 7, 0, 15), {"eDP-1=8"}},
        {"three levels above an offset move one", SystemAction::brightnessUp, output("LVDS1", 11, 10, 13),
            {"LVDS1=12"}},
        {"down from the second level", SystemAction::brightnessDown, output("LVDS1", 11, 10, 13), {"LVDS1=10"}},
        {"up at the top writes nothing", SystemAction::brightnessUp, output("eDP-1", 15, 0, 15), {}},
        {"down at the bottom writes nothing", SystemAction::brightnessDown, output("LVDS1", 10, 10, 13), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList writes;
        SystemControlServices services;
        // Only the brightness service is filled in, as these actions use no other.
        services.brightness = {
            std::make_shared<x11::XRandrBrightness>(std::make_unique<FakeProperties>(std::vector{c.before}, &writes))};
        SystemControls controls(std::move(services));
        // Success is expected in each row, also at the ends of the range, where nothing is
        // written.
        EXPECT_EQ(controls.perform(c.action), ActionResult::success());
        EXPECT_EQ(writes, c.writes);
    }
}

TEST(DisplayBrightness, WithoutThePropertyTheStepFailsNamingIt)
{
    QStringList writes;
    SystemControlServices services;
    // A range of 0..0 holds a single value and so no levels, which is the reason the message must
    // carry to the user.
    services.brightness = {std::make_shared<x11::XRandrBrightness>(
        std::make_unique<FakeProperties>(std::vector{output("screen", 0, 0, 0)}, &writes))};
    SystemControls controls(std::move(services));
    EXPECT_EQ(controls.perform(SystemAction::brightnessDown),
        unknown("Brightness Down is not available on this desktop: the Backlight property of screen has no levels"));
    EXPECT_TRUE(writes.isEmpty());
}

} // namespace
} // namespace pm
