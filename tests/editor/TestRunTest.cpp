/*
 * Checks the line a test run shows to the user, first as plain text and then as the result of a
 * run. testOutcome turns an ActionResult into a pass flag and a text, in which characters that
 * cannot be seen are escaped. startTestRun hands the action to a runner and passes the outcome to
 * a callback once the future ends, as long as the page given with it still exists. PendingRunner
 * holds each future open until a test ends it, so the order of endings is under control. No test
 * spins an event loop, so the callback has to run inside finish or cancel.
 */
#include "EditorFakes.h"
#include "actions/ActionErrorText.h"
#include "actions/ActionRunner.h"
#include "editor/TestRun.h"

#include <QObject>
#include <QPromise>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace pm;

namespace {

// Goes through testOutcome rather than describe, so what comes back is the user's line with its
// prefix, not the log's form.
QString failed(const ActionError& error) { return testOutcome(ActionResult::failure(error)).text; }

QString unknownLine(const QString& message) { return failed(ActionError::unknown(message)); }

// Adds the prefix itself, so the tables below give only the part that differs from error to error.
TestOutcome failure(const QString& text) { return {false, QStringLiteral("Test failed: ") + text}; }
const TestOutcome passed{true, QStringLiteral("Test ran successfully.")};

// Each run waits until the test finishes it.
class PendingRunner final : public ActionRunner {
public:
    // Records the call and returns at once with an unfinished future. The place in actions and
    // delays is also the index that finish and cancel take, counted from 0 in the order of the
    // calls.
    QFuture<ActionResult> run(const Action& action, std::int64_t postLaunchDelayMs) override
    {
        actions.push_back(action);
        delays.push_back(postLaunchDelayMs);
        auto promise = std::make_shared<QPromise<ActionResult>>();
        promise->start();
        // Keeps the promise alive after run returns. A QPromise destroyed before it is finished
        // cancels its future, which would end every run at once as a cancelled one.
        m_running.push_back(promise);
        return promise->future();
    }
    void finish(std::size_t index, const ActionResult& result)
    {
        // The result has to go in before finish, since a finished future takes no more results.
        m_running.at(index)->addResult(result);
        m_running.at(index)->finish();
    }
    void cancel(std::size_t index)
    {
        // Leaves the future without any result, so whoever handles it must not ask for one.
        // Cancelling alone does not finish it; the next call does.
        m_running.at(index)->future().cancel();
        m_running.at(index)->finish();
    }

    std::vector<Action> actions;
    std::vector<std::int64_t> delays;

private:
    std::deque<std::shared_ptr<QPromise<ActionResult>>> m_running;
};

// Whether a scalar in the line would not be seen as a character of its own.
bool isInvisible(char32_t c)
{
    // Expects a whole code point: half of a surrogate pair would be judged as a lone surrogate and
    // count as invisible. Combining marks and private-use characters fall to the default and pass
    // as visible.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    // The no-break space U+00A0 and the wide space U+3000 are in this category too; they look like
    // a plain space, so only U+0020 is let through.
    case QChar::Separator_Space:
        return c != U' ';
    default:
        return false;
    }
}

} // namespace

// The user's words, never the error's internal form, and no cross written
// beside the one drawn.
TEST(TestRunResult, LinePerOutcome)
{
    // postEventDenied stands here twice because its message is optional: without one the line uses
    // a stock sentence, with one it shows the message and adds where to look in Settings.
    struct Case {
        ActionResult result;
        TestOutcome outcome;
    } cases[] = {
        {ActionResult::success(), passed},
        {ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.gnome.Calculator"))),
            failure("no application “org.gnome.Calculator” is installed.")},
        {ActionResult::failure(ActionError::launchTimeout(QStringLiteral("firefox-esr"))),
            failure("“firefox-esr” did not start in time.")},
        {ActionResult::failure(ActionError::unknown(QStringLiteral("Folder not found: ~/x"))),
            failure("Folder not found: ~/x")},
        {ActionResult::failure(ActionError::postEventDenied()),
            failure("keys cannot be sent until Accessibility is granted (Settings → Permissions).")},
        {ActionResult::failure(ActionError::postEventDenied(QStringLiteral("Desktop refused keyboard control"))),
            failure("Desktop refused keyboard control (see Settings → Permissions).")},
    };
    for (const Case& c : cases) {
        const TestOutcome outcome = testOutcome(c.result);
        EXPECT_EQ(outcome.passed, c.outcome.passed) << c.outcome.text.toStdString();
        EXPECT_EQ(outcome.text, c.outcome.text);
        EXPECT_FALSE(outcome.text.contains(QStringLiteral("✗")) || outcome.text.contains(QStringLiteral("✓")));
    }
}

TEST(TestRunResult, TextsShowEveryCharacterThatIsNotPlainlyVisibleAsAnEscape)
{
    struct Case {
        const char* name;
        QString message;
        QString shown; // in the user's line
        QString described; // in the error's quoted form, as the log has it
    } cases[] = {
        {"quotation marks and backslash", R"(say "hi" it's C:\x)", R"(say "hi" it's C:\x)",
            R"(say \"hi\" it\'s C:\\x)"},
        {"named escapes", QString::fromUtf16(u"a\0b\tc\nd\re", 9), R"(a\0b\tc\nd\re)", R"(a\0b\tc\nd\re)"},
        {"other controls", QString::fromUtf16(u"\x01\x1B[31m\x7F\x85"), R"(\u{01}\u{1B}[31m\u{7F}\u{85})",
            R"(\u{01}\u{1B}[31m\u{7F}\u{85})"},
        {"bidirectional override", QString::fromUtf16(u"abc\u202Efed"), R"(abc\u{202E}fed)", R"(abc\u{202E}fed)"},
        {"zero-width and byte-order marks", QString::fromUtf16(u"a\u200Bb\uFEFF"), R"(a\u{200B}b\u{FEFF})",
            R"(a\u{200B}b\u{FEFF})"},
        {"line and paragraph separators", QString::fromUtf16(u"a\u2028b\u2029"), R"(a\u{2028}b\u{2029})",
            R"(a\u{2028}b\u{2029})"},
        {"spaces other than the space", QString::fromUtf16(u"a b\u00A0c\u3000"), R"(a b\u{A0}c\u{3000})",
            R"(a b\u{A0}c\u{3000})"},
        {"a lone surrogate", QString(QChar(0xD83D)) + QLatin1Char('x'), R"(\u{D83D}x)", R"(\u{D83D}x)"},
        {"an unassigned code point", QString::fromUtf16(u"\u0378"), R"(\u{378})", R"(\u{378})"},
        {"a mark on a letter stays", QString::fromUtf16(u"cafe\u0301"), QString::fromUtf16(u"cafe\u0301"),
            QString::fromUtf16(u"cafe\u0301")},
        {"a mark with nothing to sit on", QString::fromUtf16(u"\u0301x"), R"(\u{301}x)", R"(\u{301}x)"},
        {"a mark that would sit on an escape", QString::fromUtf16(u"\n\u20DD"), R"(\n\u{20DD})", R"(\n\u{20DD})"},
        {"visible text as it is", QString::fromUtf16(u"Ünïcødé 😀 <b>x</b> &amp;"),
            QString::fromUtf16(u"Ünïcødé 😀 <b>x</b> &amp;"), QString::fromUtf16(u"Ünïcødé 😀 <b>x</b> &amp;")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unknownLine(c.message), QStringLiteral("Test failed: ") + c.shown) << c.name;
        EXPECT_EQ(describe(ActionError::unknown(c.message)), QStringLiteral("unknown(\"") + c.described + "\")")
            << c.name;
    }
    // The same rule holds for text placed inside a sentence: the user sees the inner quotation
    // mark as typed, the log puts a backslash before it, and both show the line break as \n.
    EXPECT_EQ(failed(ActionError::appNotInstalled(QStringLiteral("a\"b\n"))),
        QStringLiteral(R"(Test failed: no application “a"b\n” is installed.)"));
    EXPECT_EQ(describe(ActionError::appNotInstalled(QStringLiteral("a\"b\n"))),
        QStringLiteral(R"(appNotInstalled(bundleID: "a\"b\n"))"));
}

TEST(TestRunResult, NoScalarAtAllReachesTheLineInvisibly)
{
    // Every code point, each after a letter: the line keeps only visible
    // characters and plain spaces.
    QString all;
    // The letter before each code point gives combining marks something to sit on, and keeps
    // U+DBFF and U+DC00, which follow each other here, from joining into a valid pair.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        all += QLatin1Char('a');
        if (QChar::requiresSurrogates(c)) {
            all += QChar(QChar::highSurrogate(c));
            all += QChar(QChar::lowSurrogate(c));
        } else {
            all += QChar(static_cast<char16_t>(c));
        }
    }
    const QString line = unknownLine(all);
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line.at(i).unicode();
        // Joins a proper pair into one code point and skips its second half. A surrogate without
        // its partner stays as it is and fails the check below.
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(line.at(i), line.at(i + 1)), ++i;
        // Stops at the first failure, since one broken rule could otherwise report thousands of
        // characters.
        ASSERT_FALSE(isInvisible(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " at " << std::dec << i;
    }
    EXPECT_TRUE(line.contains(QStringLiteral("a\\u{D800}a\\u{D801}a"))) << "lone surrogates are escaped";
}

TEST(TestRun, RunsTheActionAndReportsItsLine)
{
    PendingRunner runner;
    QObject page;
    std::vector<TestOutcome> shown;
    const Action action = Action::openApp(QStringLiteral("vlc"));
    // The object passed here bounds the life of the callback; the delay of 450 must reach the
    // runner unchanged.
    startTestRun(runner, action, 450, &page, [&](const TestOutcome& line) { shown.push_back(line); });
    ASSERT_EQ(runner.actions.size(), 1u);
    EXPECT_EQ(runner.actions[0], action);
    EXPECT_EQ(runner.delays[0], 450);
    EXPECT_TRUE(shown.empty()) << "nothing is written while the run is under way";

    runner.finish(0, ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("vlc"))));
    EXPECT_EQ(shown, std::vector<TestOutcome>{failure("no application “vlc” is installed.")});
}

TEST(TestRun, TheRunThatEndsLastWritesLast)
{
    PendingRunner runner;
    QObject page;
    std::vector<TestOutcome> shown;
    auto show = [&](const TestOutcome& line) { shown.push_back(line); };
    startTestRun(runner, Action::wait(1), 0, &page, show);
    startTestRun(runner, Action::wait(2), 0, &page, show);
    // The second run ends first and writes its failure, then the first run writes its success.
    // Neither is dropped for being older or newer, so a page that shows one line ends up with the
    // success.
    runner.finish(1, ActionResult::failure(ActionError::postEventDenied()));
    runner.finish(0, ActionResult::success());
    EXPECT_EQ(
        shown, (std::vector<TestOutcome>{testOutcome(ActionResult::failure(ActionError::postEventDenied())), passed}));
}

TEST(TestRun, APageThrownAwayIsNotTouched)
{
    PendingRunner runner;
    bool called = false;
    auto page = std::make_unique<QObject>();
    startTestRun(runner, Action::wait(1), 0, page.get(), [&](const TestOutcome&) { called = true; });
    // The page goes while the run is still open, so the ending that follows has no one to report
    // to. In the editor the callback would write to a destroyed page.
    page.reset();
    runner.finish(0, ActionResult::success());
    EXPECT_FALSE(called);
}

TEST(TestRun, ACancelledRunIsAFailure)
{
    PendingRunner runner;
    QObject page;
    TestOutcome shown;
    startTestRun(runner, Action::wait(1), 0, &page, [&](const TestOutcome& line) { shown = line; });
    // The future ends without a result, so the text cannot come from an ActionError of the runner;
    // it still gets the usual prefix.
    runner.cancel(0);
    EXPECT_EQ(shown, failure("The action was cancelled"));
}
