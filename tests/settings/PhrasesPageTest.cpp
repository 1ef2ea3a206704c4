// The phrases page through QTest, on the coordinator of fakes; the file on
// disk through the real store.

#include "SettingsHarness.h"
#include "core/JSONPhraseStore.h"
#include "core/PhraseJson.h"
#include "design/Accessibility.h"
#include "design/PMButton.h"
#include "design/PMEmptyState.h"
#include "design/PMInlineToggle.h"
#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/Theme.h"
#include "settings/PhraseDeleteConfirmation.h"
#include "settings/PhraseRow.h"
#include "settings/PhrasesTab.h"
#include "settings/SettingsPageFrame.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallDisk.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace pm::test {
namespace {

// Keeps the order of the rows, so that comparing the result with a list of triggers checks their
// sequence and number as well as their names.
QStringList triggersOf(const QList<PhraseRow*>& rows)
{
    QStringList all;
    for (const PhraseRow* row : rows)
        all << row->phrase().trigger;
    return all;
}

// The same for phrases as a store holds them. With both overloads a test can hold the page and the
// store against the same expected list.
QStringList triggersOf(const QList<Phrase>& phrases)
{
    QStringList all;
    for (const Phrase& p : phrases)
        all << p.trigger;
    return all;
}

// The enabled flags as the file on disk has them, by trigger.
QStringList fileState(const QString& path)
{
    // A file that can't be opened gives one marker entry instead of an empty list, so a missing
    // file can't pass for a file that holds no phrases.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QStringList all;
    for (const Phrase& p : PhraseJson::decode(file.readAll()))
        all << p.trigger + (p.enabled ? QStringLiteral(" on") : QStringLiteral(" off"));
    return all;
}

// Fixture for one page without the window around it. open() sets up the fakes and shows a page on
// them; show() takes any context, which lets a test put a JSONPhraseStore in the place of the fake
// store and keep the other fakes.
class PhrasesPageTest : public SettingsHarness {
protected:
    // The page shown on its own at the page area's size.
    std::unique_ptr<PhrasesPage> open(QList<Phrase> phrases, SettingsParts parts = {})
    {
        // make() has to come first, because context() is to describe the fakes that hold these
        // phrases.
        make(std::move(phrases));
        return show(context(), std::move(parts));
    }
    static std::unique_ptr<PhrasesPage> show(const WindowContext& ctx, SettingsParts parts = {})
    {
        auto page = std::make_unique<PhrasesPage>(ctx, parts);
        page->resize(719, 680);
        page->show();
        pump();
        return page;
    }
    // Sends real key clicks to the search field. It is cleared first, so each text replaces the
    // one before, and an empty text leaves the field empty.
    static void type(PhrasesPage& page, const QString& text)
    {
        page.searchField()->clear();
        QTest::keyClicks(page.searchField(), text);
        pump();
    }
    // Finds the first row with exactly this trigger. A miss is recorded as a failure but doesn't
    // end the test, and null comes back, so a caller that goes on to use the row should assert on
    // it first.
    static PhraseRow* rowOf(PhrasesPage& page, const QString& trigger)
    {
        for (PhraseRow* row : page.rows())
            if (row->phrase().trigger == trigger)
                return row;
        ADD_FAILURE() << "no row for " << trigger.toStdString();
        return nullptr;
    }
    // Takes the whole call log and keeps the lines on hints. Calls of other kinds are gone from
    // the log afterwards, so a test that wants those too has to look at take() itself.
    std::vector<std::string> hintsHanded()
    {
        std::vector<std::string> hints;
        // With a start position of 0, rfind can match at the very beginning only, which makes this
        // a prefix test.
        for (const std::string& line : take())
            if (line.rfind("engine.hints", 0) == 0)
                hints.push_back(line);
        return hints;
    }
    // The order counts, as tests reach these phrases by index: 1 is "lock screen" and 2 is
    // "mailbox". "mailbox" is the one switched off, so it is absent from the hints until a test
    // turns it on. "Open Mail" and "mailbox" share "mail" in different case for the search.
    static QList<Phrase> sample()
    {
        return {phrase(QStringLiteral("Open Mail")), phrase(QStringLiteral("lock screen")),
            phrase(QStringLiteral("mailbox"), std::nullopt, false), phrase(QStringLiteral("say hello"))};
    }
};

TEST_F(PhrasesPageTest, TheSearchIgnoresCaseAndOuterBlanksAndMatchesInsideWords)
{
    const auto page = open(sample());
    struct Case {
        const char* typed;
        QStringList rows;
    };
    // The cases run one after another on the same page, so each also has to undo the filter of the
    // last. "ailb" sits inside "mailbox" alone, "k s" spans the blank in "lock screen" and shows
    // that inner blanks count, and three blanks trim to nothing, which brings all four rows back.
    // The no-break spaces around "hello" are dropped like plain ones.
    for (const Case& c : {
             Case{"", {"Open Mail", "lock screen", "mailbox", "say hello"}},
             Case{"mail", {"Open Mail", "mailbox"}},
             Case{"  MAIL\t", {"Open Mail", "mailbox"}},
             Case{"ailb", {"mailbox"}},
             Case{"k s", {"lock screen"}},
             Case{"   ", {"Open Mail", "lock screen", "mailbox", "say hello"}},
             Case{"\u00a0hello\u00a0", {"say hello"}},
         }) {
        SCOPED_TRACE(c.typed);
        // Decoded as UTF-8 because the no-break space takes two bytes in the literal but must
        // reach the field as one character.
        type(*page, QString::fromUtf8(c.typed));
        EXPECT_EQ(triggersOf(page->rows()), c.rows);
        EXPECT_EQ(page->emptyState(), nullptr);
        // The clear button goes by the raw text, not the trimmed one: three blanks filter nothing,
        // yet there is something to clear and the button shows.
        EXPECT_EQ(page->clearButton()->isVisibleTo(page.get()), !QString::fromUtf8(c.typed).isEmpty());
    }
    // The last case left one row on the page, and the line still says 4.
    EXPECT_EQ(page->frame()->descriptionView()->text(), "4 phrases · on-device") << "the count is of all phrases";
}

TEST_F(PhrasesPageTest, ASearchWithoutMatchSaysSoAndClearSearchBringsTheRowsBack)
{
    const auto page = open(sample());
    // "lock screen" holds "k s" but not "ks", so nothing matches. The outer blanks and the tags
    // are there for the message below, which has to repeat both although the search itself ignores
    // outer blanks.
    type(*page, QStringLiteral(" ks <b>x</b> "));
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_EQ(page->emptyState()->titleView()->text(), "No matches");
    EXPECT_EQ(page->emptyState()->messageView()->text(),
        "Nothing matches “ ks <b>x</b> ”. Try a different phrase or clear the search.")
        << "quoted exactly as typed, shown as plain text";
    ASSERT_NE(page->emptyState()->ctaButton(), nullptr);
    EXPECT_EQ(page->emptyState()->ctaButton()->text(), "Clear search");
    render(*page, QStringLiteral("settings-phrases-no-match"));

    QTest::mouseClick(page->emptyState()->ctaButton(), Qt::LeftButton);
    pump();
    // The button has to empty the search text itself; bringing the rows back while the old text
    // stayed would fail here.
    EXPECT_EQ(page->search(), "");
    EXPECT_EQ(page->rows().size(), 4);
    EXPECT_FALSE(page->clearButton()->isVisibleTo(page.get()));
}

TEST_F(PhrasesPageTest, TheCountLineAndTheEmptyStateForANewUser)
{
    struct Case {
        int count;
        const char* line;
    };
    // Only 1 takes the singular, 0 is plural like the rest. The page belongs to the loop body, so
    // it is destroyed before open() calls make() again for the next count.
    for (const Case& c : {Case{0, "0 phrases · on-device"}, Case{1, "1 phrase · on-device"},
             Case{2, "2 phrases · on-device"}, Case{42, "42 phrases · on-device"}}) {
        SCOPED_TRACE(c.count);
        const auto page = open(numberedPhrases(c.count));
        EXPECT_EQ(page->frame()->descriptionView()->text(), c.line);
        EXPECT_EQ(page->rows().size(), c.count);
    }

    // No phrases: the new user's empty state, whatever the search holds.
    QList<Phrase> requested;
    const auto page = open({});
    QObject::connect(page.get(), &PhrasesPage::editorRequested,
        [&](const Phrase& p, bool isNew) { requested.push_back(isNew ? p : Phrase{}); });
    // In a filled list this search would lead to "No matches". Here the title must still be the
    // one for a new user, so having no phrases at all takes precedence.
    type(*page, QStringLiteral("zzz"));
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_EQ(page->emptyState()->titleView()->text(), "Your computer's new command line");
    render(*page, QStringLiteral("settings-phrases-empty"));
    ASSERT_NE(page->emptyState()->ctaButton(), nullptr);
    EXPECT_EQ(page->emptyState()->ctaButton()->text(), "Add your first phrase");
    QTest::mouseClick(page->emptyState()->ctaButton(), Qt::LeftButton);
    ASSERT_EQ(requested.size(), 1U);
    EXPECT_TRUE(requested[0].trigger.isEmpty());
}

// The test plays the editor. The add button hands a request to openPhraseEditor, the test keeps it
// and later calls its save() and close() as the sheet would, then looks at the store, the rows and
// the hints.
TEST_F(PhrasesPageTest, AddOpensTheEditorOnAFreshPhraseAndSaveAddsItOnceWithTheSheetStillOpen)
{
    std::vector<PhraseEditRequest> requests;
    SettingsParts parts;
    // The request is copied, so its save() and close() can still be called after this callback has
    // returned.
    parts.openPhraseEditor = [&](const PhraseEditRequest& r) { requests.push_back(r); };
    const auto page = open(sample(), parts);
    // Discards the calls made while the page was being built, so that the hints read further down
    // come from the save alone.
    take();

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1U);
    // A reference into the vector, valid only as long as no second request is pushed.
    const PhraseEditRequest& r = requests.front();
    EXPECT_TRUE(r.isNew);
    EXPECT_EQ(r.page, page.get());
    EXPECT_TRUE(r.phrase.trigger.isEmpty());
    EXPECT_TRUE(r.phrase.enabled);
    EXPECT_EQ(r.phrase.cooldownSeconds, 2.0);
    EXPECT_EQ(r.phrase.postLaunchDelayMs, 300);
    EXPECT_EQ(r.phrase.action, Action::openApp(QString()));
    EXPECT_FALSE(r.phrase.completion.has_value());
    EXPECT_FALSE(r.phrase.id.isNull());
    EXPECT_FALSE(store->phrases().contains(r.phrase)) << "opening writes nothing";

    // A copy with a new trigger; the id and the other defaults stay as the page made them.
    Phrase finished = r.phrase;
    finished.trigger = QStringLiteral("new one");
    const Status saved = r.save(finished);
    EXPECT_TRUE(saved.ok());
    EXPECT_EQ(
        triggersOf(store->phrases()), (QStringList{"Open Mail", "lock screen", "mailbox", "say hello", "new one"}));
    // There is no pump() between the save and this check, so the page has to take over the new
    // phrase within the call to save().
    EXPECT_EQ(triggersOf(page->rows()).last(), "new one") << "the list behind the sheet follows at once";
    // "mailbox" is missing because it is switched off; the new phrase is enabled by default and
    // comes last, as in the store.
    EXPECT_EQ(hintsHanded(), std::vector<std::string>{"engine.hints Open Mail|lock screen|say hello|new one"});
    EXPECT_TRUE(page->editing().has_value()) << "the sheet stays open on the confirmation";
    r.close();
    // Saving left the page in its editing state; it is close() that ends it.
    EXPECT_FALSE(page->editing().has_value());
}

// Two ways lead to the same request: a double click on the row and its edit button. The second
// request is then saved twice, once while its phrase is stored and once after it was removed.
TEST_F(PhrasesPageTest, EditAndDoubleClickOpenTheEditorOnTheRowsPhraseAndSaveUpdatesIt)
{
    std::vector<PhraseEditRequest> requests;
    SettingsParts parts;
    parts.openPhraseEditor = [&](const PhraseEditRequest& r) { requests.push_back(r); };
    const auto page = open(sample(), parts);
    PhraseRow* row = rowOf(*page, QStringLiteral("lock screen"));
    ASSERT_NE(row, nullptr);

    // Aimed near the top edge in the middle of the row, where QTest would otherwise click the
    // centre of the widget.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() / 2, 4));
    EXPECT_TRUE(requests.empty()) << "a single click does nothing";
    QTest::mouseDClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() / 2, 4));
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_FALSE(requests[0].isNew);
    EXPECT_EQ(requests[0].phrase, store->phrases()[1]);
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].phrase, store->phrases()[1]);

    // The copy keeps its id, so the save replaces the stored phrase where it stands: it is still
    // at index 1 and the count is still 4.
    Phrase edited = requests[1].phrase;
    edited.trigger = QStringLiteral("lock the screen");
    take();
    EXPECT_TRUE(requests[1].save(edited).ok());
    EXPECT_EQ(store->phrases()[1].trigger, "lock the screen");
    EXPECT_EQ(store->phrases().size(), 4);
    EXPECT_EQ(rowOf(*page, QStringLiteral("lock the screen")), row) << "the same row, redrawn";

    // An edited phrase that is no longer stored changes nothing and is a
    // failure the editor shows; the hints go again.
    store->remove(edited.id);
    // Drops whatever the removal logged, so the hints checked below can only come from the refused
    // save. They name two phrases, since "lock screen" is gone and "mailbox" is off.
    take();
    edited.trigger = QStringLiteral("ghost");
    const Status gone = requests[1].save(edited);
    EXPECT_EQ(gone.error(), QStringLiteral("this phrase was deleted meanwhile."));
    EXPECT_EQ(triggersOf(store->phrases()), (QStringList{"Open Mail", "mailbox", "say hello"}));
    EXPECT_EQ(hintsHanded(), std::vector<std::string>{"engine.hints Open Mail|say hello"});
}

// One page is taken through a switch on, a switch off, a cancelled delete, a confirmed delete and
// the removal of the rest. After the changes the file is read back from disk and the hints are
// compared, so page, file and engine can't drift apart unnoticed.
TEST_F(PhrasesPageTest, TheSwitchGoesThroughTheStoreAndTheFileAndWhatIsHeardFollows)
{
    // Declared first and so destroyed last, after the page and the store that writes into it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.json"));
    make({});
    JSONPhraseStore json(path);
    json.load();
    for (const Phrase& p : sample())
        json.add(p);
    const WindowContext base = context();
    // The context of the fakes with one member exchanged: the store is the real one, while the
    // runner, the engine and the others still write to the call log.
    const WindowContext ctx{json, base.runner, base.preferences, base.permissions, base.listening, base.synthesis,
        base.engine, base.openSettings};
    const auto page = show(ctx);
    take();

    PhraseRow* mailbox = rowOf(*page, QStringLiteral("mailbox"));
    ASSERT_NE(mailbox, nullptr);
    EXPECT_FALSE(mailbox->toggle()->isChecked());
    QTest::mouseClick(mailbox->toggle(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(mailbox->toggle()->isChecked());
    EXPECT_TRUE(json.phrases()[2].enabled);
    EXPECT_EQ(fileState(path), (QStringList{"Open Mail on", "lock screen on", "mailbox on", "say hello on"}));
    EXPECT_EQ(hintsHanded(), std::vector<std::string>{"engine.hints Open Mail|lock screen|mailbox|say hello"})
        << "a phrase switched on is heard from now on";

    // The phrase switched on above stays on, so the hints now lose "Open Mail" and keep "mailbox".
    QTest::mouseClick(rowOf(*page, QStringLiteral("Open Mail"))->toggle(), Qt::LeftButton);
    pump();
    EXPECT_EQ(fileState(path), (QStringList{"Open Mail off", "lock screen on", "mailbox on", "say hello on"}));
    EXPECT_EQ(hintsHanded(), std::vector<std::string>{"engine.hints lock screen|mailbox|say hello"});

    // Delete asks first; Cancel leaves everything as it was.
    PhraseRow* lock = rowOf(*page, QStringLiteral("lock screen"));
    QTest::mouseClick(lock->deleteButton(), Qt::LeftButton);
    pump();
    // A QPointer turns null when its widget is destroyed. That is how the check after Cancel tells
    // a confirmation that is gone from one that is merely hidden.
    QPointer<PhraseDeleteConfirmation> ask = lock->confirmation();
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->isVisible());
    EXPECT_EQ(ask->titleView()->text(), "Delete this phrase?");
    EXPECT_EQ(ask->messageView()->text(), "“lock screen” will be removed. This can't be undone.");
    EXPECT_EQ(json.phrases().size(), 4) << "the trash button deletes nothing by itself";
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(ask.isNull());
    EXPECT_EQ(fileState(path).size(), 4);
    // hintsHanded() emptied the log before the trash button was pressed, so an empty result means
    // neither asking nor cancelling sent any hints.
    EXPECT_TRUE(hintsHanded().empty());

    QTest::mouseClick(lock->deleteButton(), Qt::LeftButton);
    pump();
    ask = lock->confirmation();
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->deleteButton(), Qt::LeftButton);
    pump();
    EXPECT_EQ(fileState(path), (QStringList{"Open Mail off", "mailbox on", "say hello on"}));
    EXPECT_EQ(triggersOf(page->rows()), (QStringList{"Open Mail", "mailbox", "say hello"}));
    EXPECT_EQ(hintsHanded(), std::vector<std::string>{"engine.hints mailbox|say hello"});

    // Deleting every phrase empties the file and shows the new user's page.
    for (const QString& t : {QStringLiteral("Open Mail"), QStringLiteral("mailbox"), QStringLiteral("say hello")})
        page->remove(*std::find_if(
            json.phrases().begin(), json.phrases().end(), [&](const Phrase& p) { return p.trigger == t; }));
    pump();
    // An empty list, not the marker for a missing file: the file is still there and holds no
    // phrases.
    EXPECT_EQ(fileState(path), QStringList());
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_EQ(page->frame()->descriptionView()->text(), "0 phrases · on-device");
}

// A write the store refuses is never shown as done: the list stays as the
// store has it, the failure is logged, and a save says so to the editor.
TEST_F(PhrasesPageTest, AFailedWriteLeavesTheListAsStoredAndIsLogged)
{
    std::vector<PhraseEditRequest> requests;
    SettingsParts parts;
    parts.openPhraseEditor = [&](const PhraseEditRequest& r) { requests.push_back(r); };
    const auto page = open(sample(), parts);
    // Set once the page is open, so the sample is already stored and only the changes below are
    // refused.
    store->failSaves = true;
    take();

    PhraseRow* mailbox = rowOf(*page, QStringLiteral("mailbox"));
    QTest::mouseClick(mailbox->toggle(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(mailbox->toggle()->isChecked()) << "the switch shows the stored value";
    EXPECT_FALSE(store->phrases()[2].enabled);
    // The log names the direction of the change: "mailbox" was off, so the refused click was a
    // switching on.
    EXPECT_TRUE(logged(QStringLiteral("coordinator"), QStringLiteral("Switching a phrase on failed: save failed")));

    page->remove(store->phrases()[0]);
    pump();
    EXPECT_EQ(page->rows().size(), 4);
    EXPECT_TRUE(logged(QStringLiteral("coordinator"), QStringLiteral("Deleting a phrase failed: save failed")));
    // One line for two refused changes: the switch sent no hints. The list is as it was before,
    // with "Open Mail" still in it and "mailbox" still off.
    EXPECT_EQ(hintsHanded(), std::vector<std::string>{"engine.hints Open Mail|lock screen|say hello"})
        << "the hints go after a delete, written or not";

    page->beginAdd();
    ASSERT_EQ(requests.size(), 1U);
    // The editor gets the store's own words as the error, without the "Deleting a phrase failed:"
    // kind of prefix that the log puts before them.
    const Status saved = requests[0].save(requests[0].phrase);
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "save failed");
    EXPECT_EQ(page->rows().size(), 4);
}

// Over a real phrase file in a read-only folder and on a full disk, a switch
// and a confirmed delete that could not be saved say so in the window, with
// the reason and what to do, until a change is saved again.
TEST_F(PhrasesPageTest, AChangeTheFileRefusesIsToldInTheWindowWithItsReason)
{
    QTemporaryDir root;
    // A folder inside the temporary one, so that it can be locked and mounted over while the root
    // stays as it is.
    const QString folder = root.filePath(QStringLiteral("Parlomatic"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/config.json");
    make({});
    const WindowContext base = context();

    // The part shared by both causes. It opens a page on a store that is already filled, notes the
    // file, calls makeUnwritable, then tries a switch and a confirmed delete. The page is returned
    // so that the caller can go on with it once the folder is writable again.
    const auto refusedChanges = [&](JSONPhraseStore& json, const std::function<void()>& makeUnwritable,
                                    const QString& reason) -> std::unique_ptr<PhrasesPage> {
        auto page = show(WindowContext{json, base.runner, base.preferences, base.permissions, base.listening,
            base.synthesis, base.engine, base.openSettings});
        EXPECT_FALSE(page->saveError()->isVisible());
        // Read before the folder or disk is made unwritable; the file must still give the same
        // phrases and flags after both attempts.
        const QStringList before = fileState(path);
        makeUnwritable();

        PhraseRow* mailbox = rowOf(*page, QStringLiteral("mailbox"));
        QTest::mouseClick(mailbox->toggle(), Qt::LeftButton);
        pump();
        EXPECT_FALSE(mailbox->toggle()->isChecked());
        EXPECT_TRUE(page->saveError()->isVisible());
        // The two-argument arg() fills both places in one pass, so a percent sign in the path or
        // the reason is not taken for a further placeholder.
        EXPECT_EQ(page->saveError()->text(), QStringLiteral("Not saved: Could not write %1: %2").arg(path, reason));

        PhraseRow* lock = rowOf(*page, QStringLiteral("lock screen"));
        QTest::mouseClick(lock->deleteButton(), Qt::LeftButton);
        pump();
        // Written out by hand because ASSERT macros return without a value, which a lambda that
        // returns a page can't do.
        if (!lock->confirmation()) {
            ADD_FAILURE() << "no confirmation";
            return page;
        }
        QTest::mouseClick(lock->confirmation()->deleteButton(), Qt::LeftButton);
        pump();
        EXPECT_EQ(page->rows().size(), 4) << "the row stays";
        EXPECT_TRUE(page->saveError()->isVisible());
        EXPECT_EQ(page->saveError()->text(), QStringLiteral("Not saved: Could not write %1: %2").arg(path, reason));
        EXPECT_EQ(fileState(path), before);
        render(*page, QStringLiteral("settings-phrases-not-saved"));
        return page;
    };

    {
        // This store, its page and the lock live in a block of their own, so all three are gone
        // before the file is removed and the same folder is used again.
        JSONPhraseStore json(path);
        json.load();
        for (const Phrase& p : sample())
            json.add(p);
        // An optional, so the folder can be locked from inside refusedChanges() and unlocked by
        // reset() while the page is still open.
        std::optional<ReadOnlyFolder> readOnly;
        const auto page = refusedChanges(
            json, [&] { readOnly.emplace(folder); },
            QStringLiteral("permission denied. Make the folder %1 writable for you, then try again.").arg(folder));
        readOnly.reset();
        // Writable again: the next change is saved and the strip goes.
        QTest::mouseClick(rowOf(*page, QStringLiteral("mailbox"))->toggle(), Qt::LeftButton);
        pump();
        EXPECT_FALSE(page->saveError()->isVisible());
        EXPECT_TRUE(json.phrases()[2].enabled);
    }
    QFile::remove(path);

    // Without the mount only the full-disk half is skipped; the checks on the read-only folder
    // have run by then.
    SmallDisk disk(folder);
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system of our own (needs root)";
    JSONPhraseStore json(path);
    json.load();
    for (const Phrase& p : sample())
        json.add(p);
    // The returned page isn't kept, so it is destroyed here, ahead of the store and the disk it
    // used.
    refusedChanges(
        json, [&] { disk.fill(); }, QStringLiteral("the disk is full. Free some space, then try again."));
}

TEST_F(PhrasesPageTest, TestRunsTheActionAsTheRowHoldsItEvenDisabledAndTwiceWhenPressedTwice)
{
    // Disabled and with a delay of 120, and both must show in the outcome: the run takes place all
    // the same, and the log says delay=120.
    auto page = open({phrase(QStringLiteral("mailbox"), std::nullopt, false, 120)});
    take();
    PhraseRow* row = rowOf(*page, QStringLiteral("mailbox"));
    QTest::mouseClick(row->testButton(), Qt::LeftButton);
    QTest::mouseClick(row->testButton(), Qt::LeftButton);
    EXPECT_EQ(take(), (CallLog{"run u:mailbox delay=120", "run u:mailbox delay=120"}));
    // Neither run has been finished yet, so the second press neither waited for the first nor
    // replaced it.
    EXPECT_EQ(runner->running(), 2U);

    // A run that ends after its page was thrown away touches nothing.
    QPointer<PhrasesPage> gone = page.get();
    // The page goes while both runs are still under way. The two finishAction() calls then end
    // them, one as a failure and one as a success, with no page left to tell.
    page.reset();
    EXPECT_TRUE(gone.isNull());
    finishAction(ActionResult::failure(ActionError::unknown(QStringLiteral("late"))));
    finishAction(ActionResult::success());
    EXPECT_EQ(take(), CallLog{}) << "nothing is shown or played for a test";
}

// The first button a new user presses: its outcome is shown on the row, in
// words, and announced; a second run's outcome takes its place.
TEST_F(PhrasesPageTest, TestShowsItsOutcomeOnTheRowAsTheEditorDoes)
{
    auto page = open(sample());
    PhraseRow* row = rowOf(*page, QStringLiteral("lock screen"));
    const int idleHeight = row->height();
    EXPECT_EQ(row->testOutcomeLine(), nullptr);
    QStringList heard;
    // The context object of the connection. The announcer isn't owned by this test, so the
    // connection has to end with the listener, which is destroyed before the list it fills.
    QObject listener;
    QObject::connect(&a11y::announcements(), &a11y::Announcements::announced, &listener,
        [&](QWidget*, const QString& text) { heard << text; });

    QTest::mouseClick(row->testButton(), Qt::LeftButton);
    EXPECT_EQ(row->testOutcomeLine(), nullptr) << "nothing is shown while the run is under way";
    finishAction(ActionResult::failure(ActionError::unknown(QStringLiteral("The screen locker did not answer"))));
    pump();
    TestOutcomeLine* line = row->testOutcomeLine();
    ASSERT_NE(line, nullptr);
    const QString failedText = QStringLiteral("Test failed: The screen locker did not answer");
    EXPECT_EQ(line->text()->text(), failedText);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(heard, QStringList{failedText});

    // The line fits inside the grown card, under the texts, and draws the red cross.
    EXPECT_GT(row->height(), idleHeight);
    // The line's corner is translated into the row's coordinates, as the line need not be a direct
    // child of the row.
    const QRect inRow(line->mapTo(row, QPoint(0, 0)), line->size());
    EXPECT_TRUE(row->rect().contains(inRow)) << inRow.y() << "+" << inRow.height() << " in " << row->height();
    // Allows the line to start one pixel left of the trigger text.
    EXPECT_GE(inRow.left(), row->triggerView()->mapTo(row, QPoint(0, 0)).x() - 1);
    const QImage image = render(*page, QStringLiteral("phrases-row-test-failed"));
    // A square as high as the line at its left end, in page coordinates. These are used directly
    // as pixel positions in the rendered image.
    const QRect cross(line->mapTo(page.get(), QPoint(0, 0)), QSize(line->height(), line->height()));
    bool red = false;
    for (int y = cross.top(); y <= cross.bottom() && !red; ++y)
        for (int x = cross.left(); x <= cross.right() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Bounds rather than one exact colour, so shades from smoothing and from the theme's
            // red can pass. One such pixel is enough and ends both loops.
            red = c.red() > 180 && c.green() < 110 && c.blue() < 110;
        }
    EXPECT_TRUE(red) << "no red cross beside the line";

    // Run again: the new outcome replaces the old, and is heard again even
    // when its words are the same.
    QTest::mouseClick(row->testButton(), Qt::LeftButton);
    finishAction(ActionResult::success());
    pump();
    // The same object as before: the row changes the text of its line and doesn't build a second
    // one.
    EXPECT_EQ(row->testOutcomeLine(), line);
    EXPECT_EQ(line->text()->text(), QStringLiteral("Test ran successfully."));
    EXPECT_TRUE(line->outcome().passed);
    QTest::mouseClick(row->testButton(), Qt::LeftButton);
    finishAction(ActionResult::success());
    pump();
    // One failure and two successes with equal words. The third entry shows that an unchanged text
    // is announced again.
    EXPECT_EQ(heard.size(), 3);
    EXPECT_EQ(page->findChildren<TestOutcomeLine*>().size(), 1);
}

} // namespace
} // namespace pm::test
