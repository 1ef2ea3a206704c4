#include "matcher/HoldOff.h"

#include <gtest/gtest.h>

#include <limits>

namespace pm {
namespace {

struct HoldOffCase {
    const char* name;
    QVariant stored;
    double seconds;
};

void PrintTo(const HoldOffCase& c, std::ostream* os) { *os << c.name; }

class PrefixHoldOff : public testing::TestWithParam<HoldOffCase> {};

TEST_P(PrefixHoldOff, ReadsMillisecondsCappedAndClamped)
{
    EXPECT_DOUBLE_EQ(prefixHoldOffSeconds(GetParam().stored), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Matcher, PrefixHoldOff,
    testing::Values(HoldOffCase{"Absent", QVariant(), 0.25}, HoldOffCase{"Integer", QVariant(700), 0.7},
        HoldOffCase{"LongInteger", QVariant(qlonglong(450)), 0.45}, HoldOffCase{"Real", QVariant(312.5), 0.3125},
        HoldOffCase{"Zero", QVariant(0), 0.0}, HoldOffCase{"Negative", QVariant(-300), 0.0},
        HoldOffCase{"NegativeReal", QVariant(-0.5), 0.0}, HoldOffCase{"AboveCap", QVariant(5000), 2.0},
        HoldOffCase{"HugeReal", QVariant(1e300), 2.0}, HoldOffCase{"Text", QVariant(QStringLiteral("300")), 0.25},
        HoldOffCase{"Flag", QVariant(true), 0.25},
        HoldOffCase{"NotANumber", QVariant(std::numeric_limits<double>::quiet_NaN()), 0.25}),
    [](const testing::TestParamInfo<HoldOffCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pm
