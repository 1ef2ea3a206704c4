/*
 * Checks how heard text and triggers are compared word by word. A table runs containsWordSequence
 * on raw strings; a separate test normalises text with matchForm, splits it into a WordList and
 * asks how it relates to shorter lists.
 */
#include "matcher/WordList.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

struct RunCase {
    const char* haystack;
    const char* needle;
    bool found;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << '"' << c.needle << "\" in \"" << c.haystack << "\" -> " << (c.found ? "found" : "not found");
}

class WordRun : public testing::TestWithParam<RunCase> {};

TEST_P(WordRun, FindsWholeWordRunsOnly)
{
    EXPECT_EQ(containsWordSequence(QString::fromUtf8(GetParam().haystack), QString::fromUtf8(GetParam().needle)),
        GetParam().found);
}

// An empty needle is not found even in empty text, and the words must stand next to each other:
// "mail mail" is not in "mail open mail".
INSTANTIATE_TEST_SUITE_P(Matcher, WordRun,
    testing::Values(RunCase{"please open mail now", "open mail", true}, RunCase{"open the mail", "open mail", false},
        RunCase{"email", "mail", false}, RunCase{"mail", "mailbox", false}, RunCase{"open mail", "open mail", true},
        RunCase{"mail now", "open mail now", false}, RunCase{"mail open mail", "mail mail", false},
        RunCase{"  open   mail ", "open mail", true}, RunCase{"open mail", "", false}, RunCase{"", "", false},
        RunCase{"caf\u00e9 au lait", "cafe\u0301 au", true}, RunCase{"cafe", "caf\u00e9", false}));

TEST(WordList, MatchFormIsNormalisedAndComposed)
{
    EXPECT_EQ(matchForm(QStringLiteral("  CAFE\u0301, s'il vous pla\u00eet!")),
        QStringLiteral("caf\u00e9 s il vous pla\u00eet"));
    const WordList w(matchForm(QStringLiteral("Open  mail now")));
    EXPECT_EQ(w.size(), 3);
    EXPECT_TRUE(w.extends(WordList(QStringLiteral("open mail"))));
    // Only a strictly longer list extends another, so equal words give false.
    EXPECT_FALSE(w.extends(WordList(QStringLiteral("open mail now"))));
    EXPECT_TRUE(w.endsWithLonger(WordList(QStringLiteral("mail now"))));
    // These words begin the list but do not end it.
    EXPECT_FALSE(w.endsWithLonger(WordList(QStringLiteral("open mail"))));
}

} // namespace
} // namespace pm
