/*
 * Checks the text and number rules behind the settings window without building a window: tab
 * identifiers, the version label, the level the listening card keeps, phrase search and the
 * wording of a phrase row. Each test passes literal values to a function and compares what comes
 * back; where there are many cases they stand in a table, and the failing one is printed. The
 * tests share no fixture and can run in any order. Only the last one touches state of the whole
 * process, the C library's locale, and it puts the numeric locale back before its final check.
 */
#include "settings/ListeningHeroCard.h"
#include "settings/PMSettingsTab.h"
#include "settings/PhraseList.h"
#include "settings/SettingsRootView.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace pm::test {
namespace {

TEST(SettingsTabs, AreTheSixInTheSidebarsOrderWithTheirTitlesAndSymbols)
{
    QStringList seen;
    // Raw value, title and icon are joined into one string per tab, so a changed order fails just
    // as a changed text does.
    for (PMSettingsTab tab : settingsTab::allCases())
        seen << settingsTab::rawValue(tab) + QLatin1Char('|') + settingsTab::title(tab) + QLatin1Char('|')
                + settingsTab::icon(tab);
    EXPECT_EQ(seen,
        (QStringList{"phrases|Phrases|quote.bubble", "general|General|slider.horizontal.3",
            "advanced|Advanced|wrench.and.screwdriver", "permissions|Permissions|lock.shield",
            "about|About|info.circle", "feedback|Feedback|bubble.left.and.exclamationmark.bubble.right"}));
}

TEST(SettingsTabs, AreMadeFromTheirExactRawValueOnly)
{
    // Every raw value must lead back to its own tab. The near misses after it differ by case, by a
    // space at either end or by being only part of a name, and must give no tab.
    for (PMSettingsTab tab : settingsTab::allCases())
        EXPECT_EQ(settingsTab::fromRaw(settingsTab::rawValue(tab)), tab);
    for (const char* raw : {"Feedback", "FEEDBACK", " feedback", "feedback ", "", "feed", "macro", "phrase"})
        EXPECT_EQ(settingsTab::fromRaw(QString::fromUtf8(raw)), std::nullopt) << raw;
}

TEST(SettingsVersion, IsTheShortVersionOrOnePointZero)
{
    EXPECT_EQ(SettingsRootView::versionLabel(QStringLiteral("0.9.3")), "v0.9.3");
    EXPECT_EQ(SettingsRootView::versionLabel({}), "v1.0");
}

// The card keeps a level unless it moves by more than 0.01, and keeps 0
// while not listening whatever arrives.
TEST(ListeningCardLevel, MovesOnlyBeyondTheThreshold)
{
    struct Case {
        const char* name;
        float kept;
        float incoming;
        bool listening;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // While not listening the target is 0 and the threshold still holds: 0.5 is 0.5 away and
    // drops, 0.005 is within 0.01 and stays. In float, 0.26 less 0.25 comes to just under 0.01, so
    // that case stays too. A NaN equals nothing, so one that got through would fail the
    // comparison.
    for (const Case c : {
             Case{"0.500 to 0.505 stays", 0.5F, 0.505F, true, 0.5F},
             Case{"0.500 to 0.52 moves", 0.5F, 0.52F, true, 0.52F},
             Case{"down by 0.02 moves", 0.5F, 0.48F, true, 0.48F},
             Case{"exactly 0.01 stays", 0.25F, 0.26F, true, 0.25F},
             Case{"not listening falls to 0", 0.5F, 0.8F, false, 0.0F},
             Case{"not listening near 0 stays", 0.005F, 0.8F, false, 0.005F},
             Case{"a level that is not a number is dropped", 0.3F, nan, true, 0.3F},
         }) {
        EXPECT_FLOAT_EQ(ListeningHeroCard::nextAmplitude(c.kept, c.incoming, c.listening), c.expected) << c.name;
    }
}

TEST(PhraseSearch, TrimsSpacesAndTabsButNotLineBreaksAndLowercases)
{
    struct Case {
        const char16_t* search;
        const char16_t* query;
    };
    // The no-break space and the em space are trimmed like plain ones, while the double space
    // inside "a  b" is kept. The "mail" case with its line break rules out QString::trimmed(),
    // which would strip the break as well.
    for (const Case c : {
             Case{u"", u""},
             Case{u"  Mail\t", u"mail"},
             Case{u"\u00a0\u2003OPEN mail\u00a0", u"open mail"},
             Case{u" a  b ", u"a  b"},
             Case{u"mail\n", u"mail\n"},
             Case{u"\tÉcran", u"écran"},
             Case{u" \t ", u""},
         }) {
        EXPECT_EQ(phraseList::query(QString::fromUtf16(c.search)), QString::fromUtf16(c.query))
            << QString::fromUtf16(c.search).toStdString();
    }
}

TEST(PhraseSearch, KeepsTheStoresOrderAndNeedsAContiguousPiece)
{
    const auto p = [](const char* trigger) {
        return Phrase::make(QUuid::createUuid(), QString::fromUtf8(trigger), Action::toggleMute(), true, 0, 0, {});
    };
    // The third trigger has two spaces on purpose; it tells a search for the exact piece from one
    // that goes word by word.
    const QList<Phrase> all{p("Open Mail"), p("mailbox"), p("open  mail"), p("lock screen")};
    const auto triggers = [](const QList<Phrase>& list) {
        QStringList t;
        for (const Phrase& x : list)
            t << x.trigger;
        return t;
    };
    EXPECT_EQ(triggers(phraseList::filtered(all, QStringLiteral("MAIL"))),
        (QStringList{"Open Mail", "mailbox", "open  mail"}));
    EXPECT_EQ(triggers(phraseList::filtered(all, QStringLiteral("open mail"))), QStringList{"Open Mail"})
        << "a space in the query meets one space";
    // "lock screen" holds "k scr" but not "kscr": letters on both sides of a space do not join up.
    EXPECT_EQ(triggers(phraseList::filtered(all, QStringLiteral("kscr"))), QStringList{});
    // A search of blanks alone trims to nothing and keeps the whole list.
    EXPECT_EQ(phraseList::filtered(all, QStringLiteral(" \t")).size(), 4);
}

TEST(PhraseRowTexts, CountLineChipsAndConfirmation)
{
    EXPECT_EQ(phraseList::countLine(0), "0 phrases · on-device");
    EXPECT_EQ(phraseList::countLine(1), "1 phrase · on-device");
    EXPECT_EQ(phraseList::countLine(2), "2 phrases · on-device");
    const auto chips = [](double cooldown, Action action) {
        return phraseList::chipTexts(Phrase::make(QUuid::createUuid(), {}, std::move(action), true, cooldown, 0, {}));
    };
    EXPECT_EQ(chips(2, Action::toggleMute()), QStringList{"2.0s"});
    EXPECT_EQ(chips(0, Action::wait(1)), QStringList{"0.0s"});
    // 12.75 is rounded to one decimal, 12.8. The steps are the macro's direct entries: the wait is
    // one and the inner macro, though it has no entries itself, is the other. Actions that are not
    // macros get no steps chip.
    EXPECT_EQ(chips(12.75, Action::macro({Action::wait(1), Action::macro({})})), (QStringList{"12.8s", "2 steps"}));
    // The trigger goes in as it is, with its own quotation marks inside the added ones.
    EXPECT_EQ(phraseList::deleteMessage(QStringLiteral("a “b”")), "“a “b”” will be removed. This can't be undone.");
    EXPECT_EQ(phraseList::noMatchMessage(QStringLiteral(" x ")),
        "Nothing matches “ x ”. Try a different phrase or clear the search.");
}

// Qt takes the user's locale for the C library; a German user's rows once
// read "2,0s" while the editor wrote "2.0s".
TEST(PhraseRowTexts, CooldownChipKeepsItsPointUnderACommaLocale)
{
    // Set before setlocale(), since the C library looks there when it loads the locale.
    qputenv("LOCPATH", PM_COMMA_LOCALE_PATH);
    // Copied into a string because the next setlocale() call may overwrite the text this pointer
    // leads to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE locale under " PM_COMMA_LOCALE_PATH;
    // Without a comma really in force the check at the end would pass and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const auto chips
        = phraseList::chipTexts(Phrase::make(QUuid::createUuid(), {}, Action::toggleMute(), true, 2.5, 0, {}));
    // Put back as soon as the chips are made, so a failed check below does not leave the comma to
    // later tests.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(chips, QStringList{"2.5s"});
}

} // namespace
} // namespace pm::test
