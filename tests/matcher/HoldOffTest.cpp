#include "matcher/HoldOff.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace pm {
namespace {

struct HoldOffCase {
    const char* name;
    std::optional<QVariant> stored; // none: nothing stored
    double seconds;
};

void PrintTo(const HoldOffCase& c, std::ostream* os) { *os << c.name; }

class PrefixHoldOff : public testing::TestWithParam<HoldOffCase> {};

// The key's default is 400 ms here, not the matcher's usual 250, so that a
// fallback to a constant of its own would show.
TEST_P(PrefixHoldOff, ReadsTheKeysMillisecondsCappedAndClamped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    const Pref<int> key{"prefixHoldOffMs", 400};
    if (GetParam().stored)
        preferences.setValue(key.name(), *GetParam().stored);
    EXPECT_DOUBLE_EQ(prefixHoldOffSeconds(preferences, key), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Matcher, PrefixHoldOff,
    testing::Values(HoldOffCase{"Absent", std::nullopt, 0.4}, HoldOffCase{"Integer", QVariant(700), 0.7},
        HoldOffCase{"LongInteger", QVariant(qlonglong(450)), 0.45},
        // A real is rounded to whole milliseconds, as the Advanced tab shows it.
        HoldOffCase{"Real", QVariant(312.5), 0.313}, HoldOffCase{"Zero", QVariant(0), 0.0},
        HoldOffCase{"Negative", QVariant(-300), 0.0}, HoldOffCase{"NegativeReal", QVariant(-0.5), 0.0},
        HoldOffCase{"AboveCap", QVariant(5000), 2.0}, HoldOffCase{"BeyondInt", QVariant(qlonglong(1) << 40), 2.0},
        HoldOffCase{"BeyondIntNegative", QVariant(-(qlonglong(1) << 40)), 0.0},
        HoldOffCase{"RealBeyondAnyInteger", QVariant(1e300), 0.4},
        HoldOffCase{"Text", QVariant(QStringLiteral("300")), 0.4}, HoldOffCase{"Flag", QVariant(true), 0.4},
        HoldOffCase{"NotANumber", QVariant(std::numeric_limits<double>::quiet_NaN()), 0.4}),
    [](const testing::TestParamInfo<HoldOffCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pm
