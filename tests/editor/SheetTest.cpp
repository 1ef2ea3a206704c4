/*
 * Drives the phrase editing sheet the way a user does, with clicks and keys sent to its widgets,
 * and checks the outcome in its model, in its rendered pixels, in the phrase store and in the JSON
 * file on disk. The harness functions at the top build a sheet over the shared store, fakes and
 * manual animation clock. The helpers below them find controls and send input, and they come in
 * two sorts: clickButton(), key() and typeTrigger() finish by settling the sheet, while clickNow()
 * leaves animations where they stand. Tests that look at a half-done animation must therefore use
 * the second sort and advance the clock themselves. Pages and cards are looked up afresh after a
 * change of page, since a page's accessor gives null once that page has gone.
 */
#include "SheetHarness.h"
#include "design/Accessibility.h"
#include "design/PMButton.h"
#include "design/PMInlineToggle.h"
#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/RenderSupport.h"
#include "design/ShownWords.h"
#include "design/Theme.h"
#include "editor/ActionStepsPage.h"
#include "editor/AppPicker.h"
#include "editor/CaptureAndConfirmation.h"
#include "editor/CompletionSection.h"
#include "editor/DesktopCommands.h"
#include "editor/KindCard.h"
#include "editor/OptionGrid.h"
#include "editor/PhraseDemo.h"
#include "editor/PhraseEditorWindow.h"
#include "editor/PhraseStepPage.h"
#include "editor/ReviewPage.h"
#include "editor/ShortcutPicker.h"
#include "editor/TriggerCapture.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace pm::test {

// Without a phrase the sheet starts on a new draft, and isNew decides both the sheet's wording and
// how the default save treats the store. A test may pass its own onSave to replace the store, as
// the failed-write test does. The cancel callback does no more than count, so a cancelled or
// closed sheet stays alive and usable until its owner resets the pointer.
std::unique_ptr<PhraseEditSheet> SheetHarness::open(
    std::optional<Phrase> phrase, PhraseEditorOptions options, SaveCallback onSave)
{
    const bool isNew = !phrase;
    // The draft gets a fixed UTC time instead of the current one, so two runs begin from the same
    // input.
    const Phrase edited = phrase ? *phrase : newPhraseDraft(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    // An empty std::function tests false, so a caller that passes none writes to the harness's
    // store and tells its engine.
    if (!onSave)
        onSave = storeSave(store, &engine, isNew);
    auto sheet = std::make_unique<PhraseEditSheet>(
        context(), edited, isNew, std::move(options), std::move(onSave), [this] { ++cancels; });
    // Set before show(): the widget then counts as visible and is laid out, but no window appears
    // on the screen. isVisible() checks and clicks in the tests rely on that.
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->show();
    // Delivers the events posted by show(), so the caller gets a sheet whose first layout is done.
    QCoreApplication::processEvents();
    return sheet;
}

// Gives the stored JSON as text, or an empty string when the file cannot be opened. A test that
// looks for a word in it then fails on that check and prints what was read.
QString SheetHarness::fileText() const
{
    QFile file(dir.filePath(QStringLiteral("config.json")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace pm::test

namespace pm {
namespace {

using test::flush;
using test::settle;
using test::SheetHarness;
using test::stored;

// Clicks the way a user could: the button must exist, be visible and be enabled, or the test fails
// here. A failed ASSERT returns from this helper but not from the test that called it, so the
// caller still goes on. The closing settle() means that the click's animations are over on return;
// use clickNow() to look at them midway.
void clickButton(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
    test::click(*button, button->rect().center());
    settle();
}

// The target matters: sending Return to a text field tests that the field passes it on, sending it
// to the sheet tests the sheet's own handling.
void key(QWidget* target, Qt::Key k)
{
    QTest::keyClick(target, k);
    settle();
}

// Asks the sheet for the field at every call, so no pointer is held across a page change. Use it
// while the phrase page is the current one, as it does not check for null.
QLineEdit* triggerEdit(PhraseEditSheet& sheet) { return sheet.phrasePage()->triggerField()->lineEdit(); }

// Types at the cursor and keeps the text already there. To replace a trigger, clear the field
// first, as the duplicate test does.
void typeTrigger(PhraseEditSheet& sheet, const QString& text)
{
    QTest::keyClicks(triggerEdit(sheet), text);
    settle();
}

// Steps count from 0, in the order in which they run. Call it again after a click instead of
// keeping the pointer: the card at an index can be another one after a move or a removal.
StepCard* card(PhraseEditSheet& sheet, int index) { return sheet.actionsPage()->cards().at(std::size_t(index)); }

// Searches the whole tree under `in` for an object with both the type and the object name; null
// when there is none. The object names are thus part of what these tests depend on, and renaming
// one in the editor breaks them.
template <typename W>
W* find(QWidget* in, const char* name)
{
    return in->findChild<W*>(QString::fromLatin1(name));
}

// One pass through the three pages for a new phrase: type a trigger, choose a kind and fill its
// form, test, save, close. It checks at each stage which controls exist as well as what they say,
// since the pages build some parts only when they apply.
TEST_F(SheetHarness, NewPhraseFromTypedTriggerToStoredFile)
{
    // Opened with default options, so there is no capture factory; this is why the sheet has
    // neither a capture nor a Record button.
    auto sheet = open(std::nullopt);
    EXPECT_EQ(sheet->size(), QSize(780, 720));
    EXPECT_EQ(sheet->headerTitle()->text(), QStringLiteral("Add New Phrase"));
    EXPECT_EQ(sheet->headerCaption()->text(), QStringLiteral("PHRASE"));
    EXPECT_FALSE(sheet->backButton()->isVisible());
    EXPECT_FALSE(sheet->nextButton()->isEnabled());
    EXPECT_EQ(sheet->capture(), nullptr);
    EXPECT_EQ(sheet->phrasePage()->recordButton(), nullptr) << "no capture, no Record button";

    // Return with no trigger does nothing.
    key(triggerEdit(*sheet), Qt::Key_Return);
    // The model's step is compared here, not the widgets, because it is the model that decides
    // which page is shown.
    EXPECT_EQ(sheet->model().step, WizardStep::phrase);

    typeTrigger(*sheet, QStringLiteral("open the news"));
    EXPECT_TRUE(sheet->nextButton()->isEnabled());
    EXPECT_TRUE(sheet->phrasePage()->clearButton()->isVisible());
    key(triggerEdit(*sheet), Qt::Key_Return);
    ASSERT_NE(sheet->actionsPage(), nullptr);
    EXPECT_EQ(sheet->headerCaption()->text(), QStringLiteral("ACTIONS"));
    EXPECT_EQ(sheet->actionsPage()->titleView()->text(), QStringLiteral("What should happen?"));

    // The blank step: no kind yet, its picker of ten kinds shown, no form.
    StepCard* first = card(*sheet, 0);
    // ASSERT where the next lines use the pointer, EXPECT where the test can go on after a
    // failure.
    ASSERT_NE(first->picker(), nullptr);
    EXPECT_EQ(first->picker()->cards().size(), 10u);
    EXPECT_EQ(first->form(), nullptr);
    EXPECT_EQ(first->kindHeader(), nullptr);
    // A phrase needs at least one step, so a lone card has no remove control;
    // ReturnAndEscapeFollowThePage checks the same after going from two steps to one.
    EXPECT_EQ(first->removeButton(), nullptr);
    EXPECT_FALSE(sheet->nextButton()->isEnabled());

    clickButton(first->picker()->card(ActionKind::openURL));
    // The card is fetched again after the choice, before its picker and form are looked at.
    first = card(*sheet, 0);
    EXPECT_EQ(first->picker(), nullptr) << "a choice closes the picker";
    ASSERT_NE(first->form(), nullptr);
    EXPECT_EQ(first->summaryText(), QStringLiteral("Open URL…"));
    auto* url = find<PMTextField>(first->form(), "urlField");
    ASSERT_NE(url, nullptr);
    QTest::keyClicks(url->lineEdit(), QStringLiteral("https://www.debian.org/News/"));
    settle();
    // The summary goes from the kind's placeholder with an ellipsis to the address itself, so the
    // step can be told apart while its form is shut.
    EXPECT_EQ(card(*sheet, 0)->summaryText(), QStringLiteral("https://www.debian.org/News/"));
    // The header tells a screen reader the step as it stands now, not "Open URL…".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card(*sheet, 0)->kindHeader())->text(QAccessible::Description),
        QStringLiteral("https://www.debian.org/News/"));
    // Return in the form's field acts as Next once the step is complete, and leads to the review
    // page.
    key(url->lineEdit(), Qt::Key_Return);
    ASSERT_NE(sheet->reviewPage(), nullptr);

    ReviewPage* review = sheet->reviewPage();
    EXPECT_EQ(review->triggerLine()->text(), QStringLiteral("“open the news”"));
    EXPECT_EQ(review->cooldownLine()->text(), QStringLiteral("Cooldown 2.0s"));
    EXPECT_EQ(review->actionsCaption()->text(), QStringLiteral("ACTION"));
    EXPECT_EQ(review->stepRows().size(), 1u);
    EXPECT_EQ(review->arrowCount(), 0);
    // The row for a test result does not exist until a test has been run, so null is the right
    // state here.
    EXPECT_EQ(review->testRow(), nullptr);
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save phrase"));
    EXPECT_TRUE(sheet->testButton()->isVisible() && sheet->backButton()->isVisible());
    EXPECT_FALSE(sheet->nextButton()->isVisible());

    clickButton(sheet->testButton());
    // The fake runner records what it was asked to run. One click gives one action, with the
    // draft's default launch delay of 300 ms beside it.
    ASSERT_EQ(runner.actions.size(), 1u);
    EXPECT_EQ(runner.actions[0], Action::openURL(QStringLiteral("https://www.debian.org/News/")));
    EXPECT_EQ(runner.delays[0], 300);
    ASSERT_NE(sheet->reviewPage()->testText(), nullptr);
    EXPECT_EQ(sheet->reviewPage()->testText()->text(), QStringLiteral("Test ran successfully."));
    EXPECT_TRUE(store.phrases().isEmpty()) << "Test stores nothing";

    // Return saves; a second Return and a click under the confirmation do not.
    sheet->setFocus();
    key(sheet.get(), Qt::Key_Return);
    ASSERT_EQ(store.phrases().size(), 1);
    ASSERT_NE(sheet->confirmation(), nullptr);
    // After a save the state is ready, in contrast to idle after a failed one. It is the mark that
    // the phrase is stored and that the confirmation is up.
    EXPECT_EQ(sheet->model().saveState, SaveState::ready);
    key(sheet.get(), Qt::Key_Return);
    // save() is called directly as well, because the disabled button would hide a missing guard in
    // the method itself.
    sheet->save();
    EXPECT_EQ(store.phrases().size(), 1) << "saved once";
    EXPECT_FALSE(sheet->saveButton()->isEnabled() || sheet->cancelButton()->isEnabled());

    const Phrase saved = store.phrases().at(0);
    EXPECT_EQ(saved.trigger, QStringLiteral("open the news"));
    EXPECT_EQ(saved.action, Action::openURL(QStringLiteral("https://www.debian.org/News/")));
    EXPECT_FALSE(saved.completion);
    // The space on both sides of the colon is how the store writes its JSON; a change of format
    // breaks this check though the data may be the same.
    EXPECT_TRUE(fileText().contains(QStringLiteral("\"trigger\" : \"open the news\""))) << fileText().toStdString();
    EXPECT_TRUE(fileText().contains(QStringLiteral("https://www.debian.org/News/")));
    // find() == 0 means that the last log entry begins with this text; more hints may follow it on
    // the same line.
    EXPECT_TRUE(log.back().find("engine.hints open the news") == 0) << "the new trigger goes to the recogniser";

    // The veil is the window background at 95 percent over the header's panel colour, so the
    // expected pixel is computed by the same blend. The point (390, 40) is halfway across the 780
    // wide sheet, in its header.
    const QImage image = test::render(*sheet, QStringLiteral("editor-sheet-confirmation"));
    EXPECT_COLOR_NEAR(image.pixelColor(390, 40),
        test::composite(palette::withAlpha(PMTheme::windowBackground, 0.95), PMTheme::panel), 4);

    // Close ends the sheet.
    clickButton(find<QAbstractButton>(sheet->confirmation(), "confirmationClose"));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(sheet->confirmation(), nullptr);
}

// One stored phrase of each kind, opened, changed through its form's own
// control, and saved: the store and the file hold the changed action.
TEST_F(SheetHarness, EditingAPhraseOfEachKindStoresTheChange)
{
    // One row of the table: the action as stored, what the user does to the first card, and the
    // action expected in the store. The delay is 300 ms unless a row says otherwise, so rows that
    // do not touch it also prove that editing leaves it alone.
    struct Case {
        const char* name;
        Action before;
        std::function<void(StepCard&)> edit;
        Action after;
        std::int64_t postLaunchDelayMs = 300;
    };
    // Its ASSERT returns from this lambda alone. Rows capture it by reference, so it has to be
    // declared before the table and live as long.
    auto clickIn = [](QWidget* in, const char* name) {
        auto* button = find<QAbstractButton>(in, name);
        ASSERT_NE(button, nullptr) << name;
        clickButton(button);
    };
    // Rows with an empty edit open and save a phrase unchanged, which shows that going through the
    // form loses nothing, even for a macro inside a macro or a wait outside the stepper's range.
    // In the first row chip 0 adds control to the stored command, so the result holds both.
    const std::vector<Case> cases = {
        {"shortcut", Action::shortcut(1, ModifierSet::command()),
            [](StepCard& c) { clickButton(c.form()->findChild<ShortcutPicker*>()->chip(0)); },
            Action::shortcut(1, ModifierSet{ModifierSet::command(), ModifierSet::control()})},
        {"openApp", Action::openApp(QStringLiteral("org.gnome.Calculator")),
            [](StepCard& c) {
                // What the picker says when the user took an application from its list.
                auto* picker = c.form()->findChild<AppPicker*>();
                ASSERT_NE(picker, nullptr);
                // The signal is sent by hand, which skips opening the list but runs what the form
                // does with the answer.
                emit picker->bundleIDChanged(QStringLiteral("org.gnome.TextEditor"));
                settle();
            },
            Action::openApp(QStringLiteral("org.gnome.TextEditor"))},
        {"openAppThenShortcut",
            Action::openAppThenShortcut(QStringLiteral("firefox-esr"), Shortcut{17, ModifierSet::control()}),
            [](StepCard& c) {
                ASSERT_NE(c.waitAfterLaunchRow(), nullptr);
                // One press of plus takes the wait after launch from the default 300 ms to the 350
                // ms given at the end of this row.
                clickButton(find<PMNumberStepper>(c.waitAfterLaunchRow(), "postLaunchStepper")->plusButton());
            },
            Action::openAppThenShortcut(QStringLiteral("firefox-esr"), Shortcut{17, ModifierSet::control()}), 350},
        {"openURL", Action::openURL(QStringLiteral("debian.org")),
            [](StepCard& c) {
                // The characters go to the end of the stored text: "debian.org" and "/News" give
                // "debian.org/News".
                QTest::keyClicks(find<PMTextField>(c.form(), "urlField")->lineEdit(), QStringLiteral("/News"));
            },
            Action::openURL(QStringLiteral("debian.org/News"))},
        {"openFolder", Action::openFolder(QStringLiteral("~/Downloads"), false),
            [&](StepCard& c) { clickIn(c.form(), "revealPill"); },
            Action::openFolder(QStringLiteral("~/Downloads"), true)},
        {"windowAction", Action::windowAction(WindowAction::missionControl),
            [](StepCard& c) {
                // Tiles are matched by id, not by position or label. If no tile had the id,
                // nothing would be clicked and the stored action would differ from the expected
                // one.
                for (OptionTile* tile : qobject_cast<OptionGrid*>(c.form())->tiles())
                    if (tile->option().id == QStringLiteral("showDesktop"))
                        clickButton(tile);
            },
            Action::windowAction(WindowAction::showDesktop)},
        {"systemControl", Action::systemControl(SystemAction::volumeUp),
            [](StepCard& c) {
                // The same search as for window actions: both kinds use an OptionGrid as their
                // form, filled with different options.
                for (OptionTile* tile : qobject_cast<OptionGrid*>(c.form())->tiles())
                    if (tile->option().id == QStringLiteral("lockScreen"))
                        clickButton(tile);
            },
            Action::systemControl(SystemAction::lockScreen)},
        {"script", Action::appleScript(QStringLiteral("true")),
            [](StepCard& c) {
                auto* editor = find<QPlainTextEdit>(c.form(), "scriptEditor");
                // The cursor of a plain text editor starts at the top. Without this move, the new
                // line and "date" would land in front of "true" instead of giving "true\ndate".
                editor->moveCursor(QTextCursor::End);
                // Return inside the script is a new line, not Next or Save.
                QTest::keyClick(editor, Qt::Key_Return);
                QTest::keyClicks(editor, QStringLiteral("date"));
            },
            Action::appleScript(QStringLiteral("true\ndate"))},
        {"runShortcut", Action::runShortcut(QStringLiteral("Morning")),
            [](StepCard& c) {
                QTest::keyClicks(find<PMTextField>(c.form(), "shortcutNameField")->lineEdit(), QStringLiteral(" Run"));
            },
            Action::runShortcut(QStringLiteral("Morning Run"))},
        {"wait (stored out of range, kept until tapped)", Action::macro({Action::toggleMute(), Action::wait(40000)}),
            [](StepCard&) {}, Action::macro({Action::toggleMute(), Action::wait(40000)})},
        {"wait tapped", Action::macro({Action::toggleMute(), Action::wait(40000)}), [](StepCard&) {},
            Action::macro({Action::toggleMute(), Action::wait(30000)})},
        {"toggleMute", Action::toggleMute(), [](StepCard&) {}, Action::toggleMute()},
        {"openSettings", Action::openSettings(), [](StepCard&) {}, Action::openSettings()},
        {"macro holding a macro",
            Action::macro({Action::openApp(QStringLiteral("org.gnome.TextEditor")),
                Action::macro({Action::wait(800), Action::shortcut(45, ModifierSet::control())})}),
            [](StepCard&) {},
            Action::macro({Action::openApp(QStringLiteral("org.gnome.TextEditor")),
                Action::macro({Action::wait(800), Action::shortcut(45, ModifierSet::control())})})},
    };

    // Fixed application names make the openApp form independent of what is installed on the
    // machine that runs the tests.
    PhraseEditorOptions options;
    options.applications = std::make_shared<test::FakeApplications>(
        QMap<QString, QString>{{QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator")},
            {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name goes into the trigger. Phrases from earlier rows stay in the store, and a
        // repeated trigger would count as a duplicate and keep Next disabled.
        const Phrase before = stored(QStringLiteral("phrase %1").arg(QString::fromLatin1(c.name)), c.before);
        // Stored before the sheet opens, so that the save is an update of a known phrase, found
        // again below by its id.
        store.add(before);
        auto sheet = open(before, options);
        EXPECT_EQ(sheet->headerTitle()->text(), QStringLiteral("Edit Phrase"));
        EXPECT_TRUE(sheet->nextButton()->isEnabled()) << "its own trigger is no duplicate";
        clickButton(sheet->nextButton());
        ASSERT_NE(sheet->actionsPage(), nullptr);
        c.edit(*card(*sheet, 0));
        // This row is handled here because its stepper is in the second card, while edit is handed
        // the first. The stored 40000 is shown untouched and one click on minus makes it 30000;
        // the row before it has the same action without the click and must keep 40000.
        if (QString::fromLatin1(c.name) == QStringLiteral("wait tapped")) {
            auto* stepper = find<PMNumberStepper>(card(*sheet, 1)->form(), "waitStepper");
            EXPECT_EQ(stepper->value(), 40000) << "shown as stored";
            clickButton(stepper->minusButton());
        }
        // Some edits type without settling. Their changes must have reached the model before Next
        // reads it.
        settle();
        clickButton(sheet->nextButton());
        ASSERT_NE(sheet->reviewPage(), nullptr);
        EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save changes"));
        clickButton(sheet->saveButton());
        ASSERT_NE(sheet->confirmation(), nullptr);

        // Looked up by id, as the phrases of the earlier rows are in the same store.
        const auto it = std::find_if(
            store.phrases().begin(), store.phrases().end(), [&](const Phrase& p) { return p.id == before.id; });
        ASSERT_NE(it, store.phrases().end());
        EXPECT_EQ(it->action, c.after);
        EXPECT_EQ(it->postLaunchDelayMs, c.postLaunchDelayMs);
        EXPECT_EQ(it->trigger, before.trigger);
        // The file on disk holds the same, read back through a fresh store.
        JSONPhraseStore reread(dir.filePath(QStringLiteral("config.json")));
        // A second store on the same path shares no memory with the first, so what it holds must
        // come from the file. The whole phrase is compared, which also covers fields that the
        // checks above leave out.
        reread.load();
        const auto back = std::find_if(
            reread.phrases().begin(), reread.phrases().end(), [&](const Phrase& p) { return p.id == before.id; });
        ASSERT_NE(back, reread.phrases().end());
        EXPECT_EQ(*back, *it);
    }
}

// The save callback stands in for a full disk. The sheet has to stay open on the review page with
// its error shown, and a second try from the same sheet has to work.
TEST_F(SheetHarness, AFailedWriteShowsItsErrorAndNoConfirmation)
{
    Phrase phrase = stored(QStringLiteral("dim the lights"), Action::systemControl(SystemAction::brightnessDown));
    int calls = 0;
    Status next = failed(QStringLiteral("No space left on device"));
    // `next` is captured by reference, so changing it later changes the outcome of the next Save
    // without opening a new sheet. The phrase is not put in the store, because this callback does
    // not touch it.
    auto sheet = open(phrase, {}, [&](const Phrase&) {
        ++calls;
        return next;
    });
    clickButton(sheet->nextButton());
    clickButton(sheet->nextButton());
    clickButton(sheet->saveButton());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sheet->confirmation(), nullptr);
    // Back to idle, not ready: that is what lets Save be pressed again.
    EXPECT_EQ(sheet->model().saveState, SaveState::idle);
    ASSERT_TRUE(sheet->saveErrorView()->isVisible());
    EXPECT_EQ(sheet->saveErrorView()->text(), QStringLiteral("Not saved: No space left on device"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled()) << "the user may try again";
    const QImage image = test::render(*sheet, QStringLiteral("editor-sheet-save-failed"));
    // Ten pixels left of the text lies in the strip's padding, where the colour is the plain fill
    // and no letter can be hit.
    const QPoint strip = sheet->saveErrorView()->mapTo(sheet.get(), QPoint(0, 0)) - QPoint(10, 0);
    EXPECT_COLOR_NEAR(
        image.pixelColor(strip), test::composite(palette::withAlpha(PMTheme::red, 0.12), PMTheme::panel), 6);

    // The same callback now reports success; the call count goes to 2 and the error must give way
    // to the confirmation.
    next = succeeded();
    clickButton(sheet->saveButton());
    EXPECT_EQ(calls, 2);
    EXPECT_NE(sheet->confirmation(), nullptr);
    EXPECT_FALSE(sheet->saveErrorView()->isVisible());
    // Escape under the confirmation closes as Close does.
    key(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

// Triggers are compared as the matcher hears them, not letter by letter. Case, punctuation and
// extra spaces make no difference, so "Lights, off!" and "  LIGHTS   off" both collide with the
// stored "lights off".
TEST_F(SheetHarness, ATriggerTheMatcherHearsAsAStoredOneIsRefused)
{
    store.add(stored(QStringLiteral("lights off"), Action::toggleMute()));
    auto sheet = open(std::nullopt);
    typeTrigger(*sheet, QStringLiteral("Lights, off!"));
    ASSERT_NE(sheet->phrasePage()->hint(), nullptr);
    // The hint's place can hold different messages, so the object name is checked to be sure that
    // it is the one about duplicates.
    EXPECT_EQ(sheet->phrasePage()->hint()->objectName(), QStringLiteral("duplicateHint"));
    const auto* message = sheet->phrasePage()->hint()->findChild<PMText*>();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("“lights off” is already used by another phrase. Pick a new wording."));
    EXPECT_FALSE(sheet->nextButton()->isEnabled());

    // Renamed on the review page of a stored phrase: Save stays refused.
    const Phrase other = stored(QStringLiteral("lamp on"), Action::toggleMute());
    store.add(other);
    // open() runs before the assignment frees the first sheet, so two sheets exist for a moment.
    // Pointers taken from the first one, such as `message`, are dead after this line.
    sheet = open(other);
    // The field holds "lamp on" at this point, and typing would add to it.
    triggerEdit(*sheet)->clear();
    typeTrigger(*sheet, QStringLiteral("  LIGHTS   off"));
    EXPECT_FALSE(sheet->nextButton()->isEnabled());
    // The disabled button shows what the user sees; canSave() is asked too, because it guards the
    // save itself.
    EXPECT_FALSE(sheet->model().canSave(store.phrases()));
}

// The default for a new window step depends on the desktop, but a stored choice does not. Three
// sheets show it: new on Openbox, new on GNOME, and a stored overview opened on Openbox.
TEST_F(SheetHarness, AWindowStepStartsWithACommandThisDesktopHasAndAStoredOneKeepsIt)
{
    PhraseEditorOptions openbox;
    // The desktop is given through the options, so the test does not depend on the session that it
    // runs in.
    openbox.desktop = DesktopCommands{QStringLiteral("openbox"), true, {}};
    auto sheet = open(std::nullopt, openbox);
    typeTrigger(*sheet, QStringLiteral("tidy the windows"));
    clickButton(sheet->nextButton());
    clickButton(card(*sheet, 0)->picker()->card(ActionKind::windowAction));
    EXPECT_EQ(sheet->model().steps[0].form.windowAction, WindowAction::hideFrontApp)
        << "not the overview this desktop lacks";
    // Here the form is the grid itself, so a cast is enough; a form of another type would give
    // null and stop the test at the next line.
    auto* grid = qobject_cast<OptionGrid*>(card(*sheet, 0)->form());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->selectedID(), QStringLiteral("hideFrontApp"));
    // On this desktop the grid carries a note; its words are not checked, just that it is there.
    ASSERT_NE(grid->note(), nullptr);
    test::render(*sheet, QStringLiteral("editor-sheet-window-step-openbox"));

    PhraseEditorOptions gnome;
    gnome.desktop = DesktopCommands{QStringLiteral("GNOME"), true, {}};
    sheet = open(std::nullopt, gnome);
    typeTrigger(*sheet, QStringLiteral("show my windows"));
    clickButton(sheet->nextButton());
    clickButton(card(*sheet, 0)->picker()->card(ActionKind::windowAction));
    EXPECT_EQ(sheet->model().steps[0].form.windowAction, WindowAction::missionControl) << "GNOME has its overview";

    // A stored phrase that uses the overview keeps it, and saves it unchanged.
    const Phrase overview
        = stored(QStringLiteral("all my windows"), Action::windowAction(WindowAction::missionControl));
    store.add(overview);
    // Opening a step must not put the desktop's default in place of the stored value, or saving an
    // untouched phrase would change what it does.
    sheet = open(overview, openbox);
    clickButton(sheet->nextButton());
    grid = qobject_cast<OptionGrid*>(card(*sheet, 0)->form());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->selectedID(), QStringLiteral("missionControl"));
    clickButton(sheet->nextButton());
    clickButton(sheet->saveButton());
    // The overview phrase was added last and nothing else was saved, so last() is the one just
    // updated.
    EXPECT_EQ(store.phrases().last().action, Action::windowAction(WindowAction::missionControl));
}

// Return goes on where Next would, and stays put where Next is disabled. It is tried on a
// duplicate trigger, on a valid one and on a step list that makes no phrase.
TEST_F(SheetHarness, ReturnAndEscapeFollowThePage)
{
    store.add(stored(QStringLiteral("open finder"), Action::toggleMute()));
    auto sheet = open(std::nullopt);
    // Another case and a trailing space still make it the stored "open finder".
    typeTrigger(*sheet, QStringLiteral("Open Finder "));
    ASSERT_NE(sheet->phrasePage()->hint(), nullptr);
    EXPECT_EQ(sheet->phrasePage()->hint()->objectName(), QStringLiteral("duplicateHint"));
    EXPECT_FALSE(sheet->nextButton()->isEnabled());
    key(triggerEdit(*sheet), Qt::Key_Return);
    EXPECT_EQ(sheet->model().step, WizardStep::phrase) << "a duplicate cannot go on";

    triggerEdit(*sheet)->clear();
    typeTrigger(*sheet, QStringLiteral("wait here"));
    key(triggerEdit(*sheet), Qt::Key_Return);
    ASSERT_EQ(sheet->model().step, WizardStep::actions);
    // A single wait step is not a phrase; Return stays.
    clickButton(card(*sheet, 0)->picker()->card(ActionKind::toggleMute));
    clickButton(sheet->actionsPage()->addStepButton());
    EXPECT_EQ(sheet->actionsPage()->titleView()->text(), QStringLiteral("2 steps will run in order"));
    ASSERT_NE(card(*sheet, 1)->picker()->card(ActionKind::wait), nullptr) << "later steps offer Wait";
    clickButton(card(*sheet, 1)->picker()->card(ActionKind::wait));
    // Wait is not offered for a first step, so a lone wait is reached by a detour: mute first,
    // wait second, then remove the first. The wait moves up to index 0.
    clickButton(card(*sheet, 0)->removeButton());
    ASSERT_EQ(sheet->model().steps.size(), 1u);
    EXPECT_EQ(card(*sheet, 0)->removeButton(), nullptr);
    // Sent to the sheet itself, not to a field, since no text field is part of this step.
    key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(sheet->model().step, WizardStep::actions);
    EXPECT_FALSE(sheet->nextButton()->isEnabled());

    // Escape anywhere is Cancel: nothing stored.
    key(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    // The one phrase left is the one stored at the start.
    EXPECT_EQ(store.phrases().size(), 1);
}

// Each page as the user goes through it speaks of this desktop: the field's
// example, the capture's hint, the kinds, the URL's example, the sounds.
TEST_F(SheetHarness, EveryPageUsesTheWordsOfThisDesktop)
{
    // A capture is needed here for the listening panel and its hint to appear at all.
    auto sheet = open(std::nullopt, withFakeCapture());
    QStringList seen;
    // Gathers the texts visible at this moment and adds them to those seen so far. It has to be
    // called at every stage, because pages and pickers are gone once the user moves on.
    const auto look = [&] {
        settle();
        seen << test::shownTexts(sheet.get());
    };
    look();
    clickButton(sheet->phrasePage()->recordButton());
    look();
    clickButton(sheet->phrasePage()->recordButton());
    typeTrigger(*sheet, QStringLiteral("open the news"));
    clickButton(sheet->nextButton());
    look();
    clickButton(card(*sheet, 0)->picker()->card(ActionKind::openURL));
    look();
    QTest::keyClicks(find<PMTextField>(card(*sheet, 0)->form(), "urlField")->lineEdit(), QStringLiteral("debian.org"));
    clickButton(sheet->nextButton());
    ASSERT_NE(sheet->reviewPage(), nullptr);
    // The sounds are shown only with the completion section switched on, so it is turned on before
    // the last look.
    clickButton(sheet->reviewPage()->completionSection()->toggle());
    look();

    // Compared with an empty list instead of testing isEmpty(), so that a failure prints the
    // offending words.
    EXPECT_EQ(test::otherHostWords(seen), QStringList{});
    // Guards the check above against passing on nothing: each stage must have added its own known
    // text to the list.
    for (const char* expected : {"e.g. open file manager", "Click Stop when done", "Hide, minimize, desktops…",
             "example.com or mailto:someone@example.com", "Chime", "Click a tile to preview, click again to pick."})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(expected))) << expected;
}

// Uses the fake capture, which counts its starts and stops. The ways out are Next, Cancel and
// destroying the sheet, with a new recording begun before each.
TEST_F(SheetHarness, TheCaptureEndsOnEveryWayOut)
{
    auto sheet = open(std::nullopt, withFakeCapture());
    QAbstractButton* record = sheet->phrasePage()->recordButton();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->toolTip(), QStringLiteral("Speak the phrase"));
    EXPECT_FALSE(sheet->phrasePage()->listeningPanel()->isVisible());

    clickButton(record);
    EXPECT_EQ(capture->starts, 1);
    EXPECT_TRUE(sheet->phrasePage()->listeningPanel()->isVisible());
    EXPECT_EQ(sheet->phrasePage()->transcriptView()->text(), QStringLiteral("Listening…"));
    EXPECT_EQ(record->toolTip(), QStringLiteral("Stop recording"));
    // Said once: its name, with no description that repeats it.
    QAccessibleInterface* recordNode = QAccessible::queryAccessibleInterface(record);
    EXPECT_EQ(recordNode->text(QAccessible::Name), QStringLiteral("Stop recording"));
    EXPECT_EQ(recordNode->text(QAccessible::Description), QString());
    EXPECT_FALSE(sheet->phrasePage()->clearButton()->isVisible()) << "no Clear while recording";
    // What was heard goes to two places: lower case into the field, where it becomes the trigger,
    // and as spoken into the transcript.
    capture->hear(QStringLiteral("Turn On The Lamp"));
    settle();
    EXPECT_EQ(triggerEdit(*sheet)->text(), QStringLiteral("turn on the lamp"));
    EXPECT_EQ(sheet->phrasePage()->transcriptView()->text(), QStringLiteral("Turn On The Lamp"));
    test::render(*sheet, QStringLiteral("editor-sheet-recording"));

    // Next ends the capture.
    const int before = capture->stops;
    clickButton(sheet->nextButton());
    // Greater than, not one more: it matters that the capture was told to stop, and a repeated
    // stop does no harm here.
    EXPECT_GT(capture->stops, before);
    EXPECT_FALSE(capture->isRecording());
    EXPECT_EQ(sheet->model().phrase.trigger, QStringLiteral("turn on the lamp"));

    // Back, record again, then Cancel and destruction both end it.
    clickButton(sheet->backButton());
    clickButton(sheet->phrasePage()->recordButton());
    ASSERT_TRUE(capture->isRecording());
    clickButton(sheet->cancelButton());
    EXPECT_FALSE(capture->isRecording());
    EXPECT_EQ(cancels, 1);
    // Cancel has merely counted, so the sheet is still on its phrase page and can record once
    // more.
    clickButton(sheet->phrasePage()->recordButton());
    ASSERT_TRUE(capture->isRecording());
    int stopsAtEnd = 0;
    // Connected after recording began, so the lambda counts endings from here on. It writes to a
    // local variable, which can still be read after the sheet is gone.
    QObject::connect(capture, &TriggerCapturing::recordingChanged, capture, [&](bool on) {
        if (!on)
            ++stopsAtEnd;
    });
    sheet.reset();
    EXPECT_EQ(stopsAtEnd, 1) << "destroying the sheet ends the capture";
}

// Every way out of a spoken capture, through the program's own capture:
// the microphone is as the user had it before, and the matcher hears again.
enum class WayOut { stop, clear, next, returnKey, cancel, escape, closeButton, silence, timeLimit, typing, closeSheet };

// The name becomes part of the test's name, so it may hold letters, digits and underscores but no
// spaces.
struct WayOutCase {
    const char* name;
    WayOut way;
};

// Adds a parameter to the harness: the way out, and whether the program was listening before the
// sheet opened.
class SpokenCaptureWayOut : public SheetHarness, public ::testing::WithParamInterface<std::tuple<WayOutCase, bool>> {};

// Starts a capture, lets it hear a phrase, leaves it in the given way, and then compares the
// listening state with the one set at the start. Both starting states matter: with listening off
// the microphone must go off again, with listening on it must stay on.
TEST_P(SpokenCaptureWayOut, GivesBackTheListeningOfBefore)
{
    const auto& [wayOut, listeningBefore] = GetParam();
    // Declared before the sheet, so it is destroyed after it; the sheet's capture uses this clock
    // until its end.
    ManualClock clock;
    listening.listening = listeningBefore;
    PhraseEditorOptions options;
    // The same clock fills both clock parameters, so one advance() moves both together.
    options.makeCapture = spokenTriggerCapture(listening, engine, clock, clock);
    auto sheet = open(std::nullopt, options);
    clickButton(sheet->phrasePage()->recordButton());
    ASSERT_TRUE(listening.isListening()) << "a capture hears the user";
    ASSERT_EQ(listening.begun, 1);
    // Recognised text comes from the engine's signal, as it would from a real recogniser. It also
    // gives the capture something to keep, so that each way out starts from a filled field.
    emit engine.textRecognized({QStringLiteral("Water The Plants"), false, QDateTime()});
    settle();
    ASSERT_EQ(triggerEdit(*sheet)->text(), QStringLiteral("water the plants"));

    switch (wayOut.way) {
    case WayOut::stop:
        clickButton(sheet->phrasePage()->recordButton());
        break;
    case WayOut::clear:
        clickButton(sheet->phrasePage()->recordButton());
        clickButton(sheet->phrasePage()->clearButton());
        break;
    case WayOut::next:
        clickButton(sheet->nextButton());
        EXPECT_EQ(sheet->model().step, WizardStep::actions);
        break;
    case WayOut::returnKey:
        key(triggerEdit(*sheet), Qt::Key_Return);
        EXPECT_EQ(sheet->model().step, WizardStep::actions);
        break;
    case WayOut::cancel:
        clickButton(sheet->cancelButton());
        break;
    case WayOut::escape:
        key(sheet.get(), Qt::Key_Escape);
        break;
    case WayOut::closeButton:
        clickButton(sheet->closeButton());
        break;
    case WayOut::silence:
        // The capture looks at the time once per watch interval. One interval past the limit is
        // enough for a look to fall after the limit has been reached.
        clock.advance(TriggerCapture::silenceLimit + TriggerCapture::watchInterval);
        settle();
        break;
    case WayOut::timeLimit:
        emit engine.textRecognized({QString(), false, QDateTime()});
        // Advances one interval at a time until the panel hides. The bound of 80 turns a capture
        // that does not end into a failed check below instead of an endless loop.
        for (int i = 0; i < 80 && sheet->phrasePage()->listeningPanel()->isVisible(); ++i)
            clock.advance(TriggerCapture::watchInterval);
        settle();
        break;
    case WayOut::typing:
        QTest::keyClicks(triggerEdit(*sheet), QStringLiteral(" now"));
        EXPECT_EQ(triggerEdit(*sheet)->text(), QStringLiteral("water the plants now")) << "what is typed stays";
        break;
    case WayOut::closeSheet:
        // Leaves the pointer null, so the block for a living sheet is skipped; the checks after it
        // read the harness and the clock, which are still there.
        sheet.reset();
        break;
    }
    if (sheet) {
        // After Next or Return the phrase page no longer exists, and its absence counts as a
        // hidden panel.
        EXPECT_FALSE(sheet->phrasePage() && sheet->phrasePage()->listeningPanel()->isVisible());
        // Back to the phrase page and out again by Cancel: still as before.
        if (sheet->model().step != WizardStep::phrase)
            clickButton(sheet->backButton());
        else if (wayOut.way != WayOut::cancel && wayOut.way != WayOut::escape && wayOut.way != WayOut::closeButton)
            clickButton(sheet->cancelButton());
    }
    EXPECT_EQ(listening.isListening(), listeningBefore) << "the microphone as the user had it";
    // At least one, as leaving by Cancel after an earlier ending may end the listening again.
    EXPECT_GE(listening.ended, 1) << "the matcher hears again";
    EXPECT_FALSE(engine.captureMode());
    // A timer still pending would fire later for a capture that is over, or for a sheet that has
    // been destroyed.
    EXPECT_EQ(clock.pendingCount(), 0) << "no watch left behind";
}

// Eleven ways times two starting states make 22 tests.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, SpokenCaptureWayOut,
    ::testing::Combine(::testing::Values(WayOutCase{"Stop", WayOut::stop}, WayOutCase{"Clear", WayOut::clear},
                           WayOutCase{"Next", WayOut::next}, WayOutCase{"Return", WayOut::returnKey},
                           WayOutCase{"Cancel", WayOut::cancel}, WayOutCase{"Escape", WayOut::escape},
                           WayOutCase{"CloseButton", WayOut::closeButton}, WayOutCase{"Silence", WayOut::silence},
                           WayOutCase{"TimeLimit", WayOut::timeLimit}, WayOutCase{"Typing", WayOut::typing},
                           WayOutCase{"ClosingTheSheet", WayOut::closeSheet}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<WayOutCase, bool>>& info) {
        // Gives names such as Stop_ListeningWasOff, so a failure names its case instead of an
        // index.
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "_ListeningWasOn" : "_ListeningWasOff");
    });

// Through the program's own capture: one that hears nothing says so and
// offers to try again; a mishearing is said again by Try again; typing into
// the field takes over from a capture and keeps what is typed.
TEST_F(SheetHarness, ACaptureIsTriedAgainAfterSilenceOrAMishearingAndTypingTakesOver)
{
    ManualClock clock;
    PhraseEditorOptions options;
    options.makeCapture = spokenTriggerCapture(listening, engine, clock, clock);
    auto sheet = open(std::nullopt, options);
    // Holding this pointer is fine here because the test does not leave the phrase page.
    PhraseStepPage* page = sheet->phrasePage();
    QStringList heard;
    QObject listener;
    // The listener is the connection's context: when it is destroyed at the end of the test, Qt
    // drops the connection, and later announcements cannot write into `heard`. It is declared
    // after `heard` and so goes first.
    QObject::connect(&a11y::announcements(), &a11y::Announcements::announced, &listener,
        [&](QWidget*, const QString& text) { heard << text; });
    const auto say = [&](const QString& text) {
        emit engine.textRecognized({text, false, QDateTime()});
        settle();
    };
    // Runs the clock until the capture gives up by itself, with the same bound of 80 intervals as
    // the test above.
    const auto waitForTheEnd = [&] {
        for (int i = 0; i < 80 && page->listeningPanel()->isVisible(); ++i)
            clock.advance(TriggerCapture::watchInterval);
        settle();
    };
    EXPECT_FALSE(page->retryRow()->isVisible());

    clickButton(page->recordButton());
    waitForTheEnd();
    const QString nothing = QStringLiteral("Nothing was heard. Check that the microphone is on, then try again.");
    ASSERT_TRUE(page->retryRow()->isVisible());
    EXPECT_EQ(page->retryText()->text(), nothing);
    // The message has to be announced as well as shown, or a user of a screen reader would not
    // learn why the recording ended.
    EXPECT_TRUE(heard.contains(nothing));
    const QImage image = test::render(*sheet, QStringLiteral("editor-sheet-nothing-heard"));
    // The button's rectangle in the sheet's coordinates, which are those of the image. The two
    // checks after it make sure that the row fits in the sheet and that something is painted
    // there.
    const QRect retry(page->retryButton()->mapTo(sheet.get(), QPoint()), page->retryButton()->size());
    EXPECT_TRUE(sheet->rect().contains(retry));
    EXPECT_GT(test::colorDistance(image.pixelColor(retry.center()), PMTheme::windowBackground), 10);

    clickButton(page->retryButton());
    EXPECT_TRUE(page->listeningPanel()->isVisible()) << "Try again is a new capture";
    EXPECT_FALSE(page->retryRow()->isVisible());
    say(QStringLiteral("Oh God"));
    // Past the silence limit after something was heard: the capture keeps the text, and the row
    // now quotes it instead of saying that nothing was heard.
    clock.advance(TriggerCapture::silenceLimit + TriggerCapture::watchInterval);
    settle();
    EXPECT_EQ(triggerEdit(*sheet)->text(), QStringLiteral("oh god"));
    ASSERT_TRUE(page->retryRow()->isVisible());
    EXPECT_EQ(page->retryText()->text(), QStringLiteral("Heard “oh god”. Not what you said?"));
    clickButton(page->retryButton());
    say(QStringLiteral("Dim The Lights"));
    clock.advance(TriggerCapture::silenceLimit + TriggerCapture::watchInterval);
    settle();
    EXPECT_EQ(triggerEdit(*sheet)->text(), QStringLiteral("dim the lights"));
    // One recording from the button and two from Try again.
    EXPECT_EQ(listening.begun, 3);

    clickButton(page->recordButton());
    say(QStringLiteral("Dim The"));
    // The partial "dim the" has replaced the earlier text, so typing gives "dim the lamp". The key
    // press itself ends the capture.
    QTest::keyClicks(triggerEdit(*sheet), QStringLiteral(" lamp"));
    EXPECT_FALSE(page->listeningPanel()->isVisible()) << "typing ends the capture";
    EXPECT_FALSE(page->retryRow()->isVisible()) << "nothing to try again after typing";
    // Words that arrive after the capture has ended must not overwrite what was typed.
    say(QStringLiteral("Something Else"));
    EXPECT_EQ(triggerEdit(*sheet)->text(), QStringLiteral("dim the lamp"));
    EXPECT_EQ(sheet->model().phrase.trigger, QStringLiteral("dim the lamp"));
}

// Replies to Test can come late, in any state of the sheet: on the review page, on another page,
// or after the sheet is gone. The runner is told to hold its replies, and finishOldest() lets them
// out one by one, in the order in which the tests were started.
TEST_F(SheetHarness, TestResultsAndLateReplies)
{
    runner.pending = true;
    auto sheet = open(stored(QStringLiteral("start the calculator"), Action::openApp(QStringLiteral("no.such.app"))));
    clickButton(sheet->nextButton());
    clickButton(sheet->nextButton());
    clickButton(sheet->testButton());
    clickButton(sheet->testButton());
    // Two tests are now waiting. The first is answered with a failure and the second, further
    // down, with a success, so the shown text must change from one to the other.
    ASSERT_EQ(runner.actions.size(), 2u);
    runner.finishOldest(ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("no.such.app"))));
    settle();
    ASSERT_NE(sheet->reviewPage()->testText(), nullptr);
    // In words, beside the one drawn cross.
    EXPECT_EQ(sheet->reviewPage()->testText()->text(),
        QStringLiteral("Test failed: no application “no.such.app” is installed."));
    const QImage image = test::render(*sheet, QStringLiteral("editor-sheet-review-failed-test"));
    const QWidget* row = sheet->reviewPage()->testRow();
    // Four pixels in from the row's left edge, at half its height: clear of the text, so the
    // colour is the row's fill.
    const QPoint inRow = row->mapTo(sheet.get(), QPoint(4, row->height() / 2));
    EXPECT_COLOR_NEAR(image.pixelColor(inRow), PMTheme::card, 4);

    // A reply that comes while the review page is away is there when the
    // user comes back to it.
    clickButton(sheet->backButton());
    // With no review page there is no widget to take the reply, so the result has to be kept
    // elsewhere until the page is built again.
    ASSERT_EQ(sheet->reviewPage(), nullptr);
    runner.finishOldest(ActionResult::success());
    settle();
    clickButton(sheet->nextButton());
    ASSERT_NE(sheet->reviewPage()->testText(), nullptr);
    EXPECT_EQ(sheet->reviewPage()->testText()->text(), QStringLiteral("Test ran successfully."));

    // A reply after the sheet is gone reaches nothing of it: were it let
    // through, it would write into the freed sheet (a crash here, a report
    // under the sanitizers).
    clickButton(sheet->testButton());
    // The reply is still held by the runner, which belongs to the harness and outlives the sheet.
    sheet.reset();
    runner.finishOldest(ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("no.such.app"))));
    settle();
}

// Samples the rendered pages at a few points and compares them with the theme. The points are
// chosen in padding or plain fill, away from text and rounded corners, and each has a small
// tolerance.
TEST_F(SheetHarness, PageRenders)
{
    store.add(stored(QStringLiteral("open spotify"), Action::toggleMute()));
    auto sheet = open(std::nullopt, withFakeCapture());
    typeTrigger(*sheet, QStringLiteral("spotify"));
    // A one-word trigger brings the warning and, here, a hint as well, because a stored phrase
    // contains the same word. Neither blocks the user.
    EXPECT_NE(sheet->phrasePage()->oneWordWarning(), nullptr);
    ASSERT_NE(sheet->phrasePage()->hint(), nullptr);
    QImage image = test::render(*sheet, QStringLiteral("editor-sheet-phrase"));
    // Header and footer on the panel colour, the page on the window background.
    EXPECT_COLOR_NEAR(image.pixelColor(300, 8), PMTheme::panel, 3);
    EXPECT_COLOR_NEAR(image.pixelColor(300, 715), PMTheme::panel, 3);
    EXPECT_COLOR_NEAR(image.pixelColor(10, 300), PMTheme::windowBackground, 3);
    // The current page's dot is the gradient, the others the hairline.
    const QWidget* dots = sheet->findChild<QWidget*>(QStringLiteral("stepDots"));
    // The dots are 14 pixels apart: the middles of the first and third lie at x 4 and 32, that of
    // the second at 18, used in the fade test.
    const QPoint dot0 = dots->mapTo(sheet.get(), QPoint(4, 4));
    const QPoint dot2 = dots->mapTo(sheet.get(), QPoint(32, 4));
    EXPECT_GT(test::colorDistance(image.pixelColor(dot0), PMTheme::hairline), 60);
    EXPECT_COLOR_NEAR(image.pixelColor(dot2), PMTheme::hairline, 6);
    // Half of the sheet's 780 pixels is 390; two pixels are allowed for rounding.
    EXPECT_NEAR(dots->mapTo(sheet.get(), QPoint(0, 0)).x() + dots->width() / 2, 390, 2) << "dots centred";
    const QWidget* warning = sheet->phrasePage()->oneWordWarning();
    const QPoint inWarning = warning->mapTo(sheet.get(), QPoint(warning->width() - 4, warning->height() / 2));
    EXPECT_COLOR_NEAR(image.pixelColor(inWarning),
        test::composite(palette::withAlpha(PMTheme::yellow, 0.12), PMTheme::windowBackground), 5);

    triggerEdit(*sheet)->clear();
    typeTrigger(*sheet, QStringLiteral("start my day"));
    clickButton(sheet->nextButton());
    clickButton(card(*sheet, 0)->picker()->card(ActionKind::openFolder));
    clickButton(sheet->actionsPage()->addStepButton());
    image = test::render(*sheet, QStringLiteral("editor-sheet-actions"));
    StepCard* second = card(*sheet, 1);
    ASSERT_NE(second->picker(), nullptr);
    // Eleven, against ten for a first step: the extra one is Wait, which makes sense only after
    // something else.
    EXPECT_EQ(second->picker()->cards().size(), 11u);
    // The first card's up control is faded, its down control in the accent.
    ASSERT_NE(card(*sheet, 0)->moveUpButton(), nullptr);
    EXPECT_FALSE(card(*sheet, 0)->moveUpButton()->isEnabled());
    EXPECT_TRUE(card(*sheet, 0)->moveDownButton()->isEnabled());
    const QWidget* cardWidget = card(*sheet, 0);
    // Three pixels below the top edge at half the width is above the header's text, so the card's
    // own colour is hit.
    const QPoint cardFill = cardWidget->mapTo(sheet.get(), QPoint(cardWidget->width() / 2, 3));
    EXPECT_COLOR_NEAR(image.pixelColor(cardFill), PMTheme::card, 4);

    clickButton(second->picker()->card(ActionKind::systemControl));
    // A folder step without a path is not complete; Next needs this field filled before it leads
    // to the review page.
    auto* path = find<PMTextField>(card(*sheet, 0)->form(), "folderPath");
    QTest::keyClicks(path->lineEdit(), QStringLiteral("/tmp"));
    settle();
    clickButton(sheet->nextButton());
    ASSERT_NE(sheet->reviewPage(), nullptr);
    EXPECT_EQ(sheet->reviewPage()->actionsCaption()->text(), QStringLiteral("ACTIONS (2 STEPS)"));
    EXPECT_EQ(sheet->reviewPage()->arrowCount(), 1);
    image = test::render(*sheet, QStringLiteral("editor-sheet-review"));
    const QWidget* phraseCard = sheet->reviewPage()->findChild<QWidget*>(QStringLiteral("phraseCard"));
    const QPoint cardPoint = phraseCard->mapTo(sheet.get(), QPoint(phraseCard->width() - 6, phraseCard->height() / 2));
    EXPECT_COLOR_NEAR(image.pixelColor(cardPoint), PMTheme::card, 4);
}

// ---- animations, on the harness's manual clock

using namespace std::chrono_literals;

// A click that leaves the animations where they stand.
void clickNow(QAbstractButton* button)
{
    // Ends with flush(), not settle(), so the click takes effect but its animation has not moved.
    // Unlike clickButton(), it does not check that the button is visible and enabled.
    ASSERT_NE(button, nullptr);
    test::click(*button, button->rect().center());
    flush();
}

// The rectangle of the scrolled page in the sheet's coordinates, to be used on an image of the
// whole sheet. It leaves out the header, the footer and the scroll bar, so changes there do not
// count as changes of the page.
QRect pageArea(PhraseEditSheet& sheet)
{
    const QWidget* viewport = sheet.findChild<QScrollArea*>()->viewport();
    return QRect(viewport->mapTo(&sheet, QPoint(0, 0)), viewport->size());
}

// Pixels of `area` where the two images differ by more than `tolerance`.
int differing(const QImage& a, const QImage& b, const QRect& area, int tolerance = 8)
{
    // Looks at every second pixel both ways, a quarter of the area: 100 by 100 pixels give 2500
    // samples. A limit of 100 in the tests below is thus a count of samples, not of pixels. Both
    // images must contain the area.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            count += test::colorDistance(a.pixelColor(x, y), b.pixelColor(x, y)) > tolerance ? 1 : 0;
    return count;
}

// A change of page swaps the widgets at once and lays a picture of the old page over the new one,
// which then fades out. The test compares images at the start, midway and at the end, then changes
// pages again before a fade is over.
TEST_F(SheetHarness, PageChangesFadeTheOldPageOutAndKeepTheKeyboard)
{
    auto sheet = open(std::nullopt);
    typeTrigger(*sheet, QStringLiteral("open the news"));
    EXPECT_DOUBLE_EQ(sheet->pageTransition(), 1.0) << "the first page simply shows";
    const QImage phrase = test::render(*sheet, QStringLiteral("editor-sheet-fade-0-phrase"));

    // Sent directly, not with key(), whose settle() would run the fade to its end.
    QTest::keyClick(triggerEdit(*sheet), Qt::Key_Return);
    flush();
    ASSERT_NE(sheet->actionsPage(), nullptr) << "the page changes at once; only its picture fades";
    // The new page's viewport (its scroll bar takes the right edge).
    const QRect area = pageArea(*sheet);
    EXPECT_NEAR(sheet->pageTransition(), 0.0, 1e-9);
    EXPECT_EQ(differing(test::render(*sheet, QStringLiteral("editor-sheet-fade-1-start")), phrase, area), 0)
        << "the old page covers the new one as the change starts";

    // The harness's clock moves animations by exactly this much, so the midway state does not
    // depend on the speed of the machine.
    animations.advance(80ms);
    const double early = sheet->pageTransition();
    EXPECT_GT(early, 0.0);
    EXPECT_LT(early, 1.0);
    // The dots cross over on one spring: the old one fades as the new one comes.
    EXPECT_GT(sheet->dotLevel(1), 0.0);
    EXPECT_LT(sheet->dotLevel(0), 1.0);
    EXPECT_NEAR(sheet->dotLevel(0) + sheet->dotLevel(1), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(sheet->dotLevel(2), 0.0);
    const QImage midway = test::render(*sheet, QStringLiteral("editor-sheet-fade-2-midway"));
    // Long enough for both the fade and the dots' spring to come to rest; the exact values after
    // it rely on that.
    animations.advance(1500ms);
    flush();
    EXPECT_DOUBLE_EQ(sheet->pageTransition(), 1.0);
    EXPECT_DOUBLE_EQ(sheet->dotLevel(0), 0.0);
    EXPECT_DOUBLE_EQ(sheet->dotLevel(1), 1.0);
    const QImage actions = test::render(*sheet, QStringLiteral("editor-sheet-fade-3-actions"));
    // Midway, wherever the pages differ the picture lies between them.
    int between = 0;
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor from = phrase.pixelColor(x, y);
            const QColor to = actions.pixelColor(x, y);
            // Points where the two pages look nearly alike say nothing about the fade and are left
            // out.
            if (test::colorDistance(from, to) < 40)
                continue;
            ++changed;
            const QColor now = midway.pixelColor(x, y);
            // A point counts as between when it is measurably away from both ends; a fade that had
            // jumped to either page would score close to none.
            between += test::colorDistance(now, from) > 4 && test::colorDistance(now, to) > 4 ? 1 : 0;
        }
    }
    // Makes sure that enough samples differ for the share below to mean something. Nine in ten
    // must lie between: with 1000 changed samples, more than 900.
    ASSERT_GT(changed, 100);
    EXPECT_GT(between, changed * 9 / 10);
    const QWidget* fade = sheet->findChild<QWidget*>(QStringLiteral("pageFade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_FALSE(fade->isVisible()) << "nothing left over the page";
    const QPoint dot1 = sheet->findChild<QWidget*>(QStringLiteral("stepDots"))->mapTo(sheet.get(), QPoint(18, 4));
    EXPECT_GT(test::colorDistance(actions.pixelColor(dot1), PMTheme::hairline), 60);
    EXPECT_GT(test::colorDistance(midway.pixelColor(dot1), PMTheme::hairline), 5);
    EXPECT_GT(test::colorDistance(midway.pixelColor(dot1), actions.pixelColor(dot1)), 5);

    // Back in the middle of a change: the fade starts again from the picture
    // as it stands, the keyboard is the new page's at once, and it lands on
    // the phrase page.
    clickButton(card(*sheet, 0)->picker()->card(ActionKind::toggleMute));
    // clickButton() settles, so the review page is at rest before the quick changes begin.
    clickButton(sheet->nextButton());
    ASSERT_NE(sheet->reviewPage(), nullptr);
    animations.advance(40ms);
    clickNow(sheet->backButton());
    ASSERT_NE(sheet->actionsPage(), nullptr);
    EXPECT_NEAR(sheet->pageTransition(), 0.0, 1e-9);
    // The first Back's fade still stands at 0 when this second one comes, so the page changes
    // twice without any time passing.
    clickNow(sheet->backButton());
    ASSERT_NE(sheet->phrasePage(), nullptr);
    // The fade's picture must not take the keyboard: the letters have to reach the field that is
    // underneath it.
    QTest::keyClicks(triggerEdit(*sheet), QStringLiteral(" today"));
    flush();
    EXPECT_EQ(sheet->model().phrase.trigger, QStringLiteral("open the news today"));
    animations.advance(30ms);
    QTest::keyClick(triggerEdit(*sheet), Qt::Key_Return);
    flush();
    EXPECT_EQ(sheet->model().step, WizardStep::actions) << "Return works while the page fades";
    settle();
    EXPECT_EQ(sheet->model().step, WizardStep::actions);
    EXPECT_EQ(sheet->headerCaption()->text(), QStringLiteral("ACTIONS"));
    EXPECT_DOUBLE_EQ(sheet->dotLevel(1), 1.0);
    // No trace of the interrupted changes may stay in the dots: the current one is full, the other
    // two add up to nothing.
    EXPECT_DOUBLE_EQ(sheet->dotLevel(0) + sheet->dotLevel(2), 0.0);
    EXPECT_FALSE(fade->isVisible());
}

// The reveal runs from 0 for shut to 1 for open, and the card's height follows it. picker() tells
// what the step wants, not what is still on the screen: it is null as soon as shutting begins.
TEST_F(SheetHarness, PickersOpenAndShutOnASpring)
{
    auto sheet = open(std::nullopt);
    typeTrigger(*sheet, QStringLiteral("mute it"));
    key(triggerEdit(*sheet), Qt::Key_Return);
    ActionStepsPage* page = sheet->actionsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_DOUBLE_EQ(page->pickerReveal(0), 1.0) << "a new step's picker is simply there";
    const int openHeight = card(*sheet, 0)->height();

    // A choice shuts the picker from open; the shutting picker takes no clicks.
    clickNow(card(*sheet, 0)->picker()->card(ActionKind::toggleMute));
    StepCard* first = card(*sheet, 0);
    EXPECT_EQ(first->picker(), nullptr) << "the step shows no picker any more";
    EXPECT_NEAR(first->pickerReveal(), 1.0, 1e-9);
    // The picker that is shutting is still a child of the card while it slides away, so it can be
    // found and clicked here although picker() is null.
    const auto shutting = first->findChildren<KindPicker*>();
    ASSERT_EQ(shutting.size(), 1);
    test::click(*shutting[0]->card(ActionKind::openURL), QPoint(20, 20));
    flush();
    // The click on another kind during the slide must not replace the choice that started it.
    EXPECT_EQ(sheet->model().steps[0].form.kind, ActionKind::toggleMute);
    animations.advance(100ms);
    flush();
    const double midway = first->pickerReveal();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    // The card shrinks along with its picker, so the cards below move smoothly instead of jumping
    // at the end.
    EXPECT_LT(first->height(), openHeight);
    const int midHeight = first->height();
    test::render(*sheet, QStringLiteral("editor-sheet-picker-shutting"));
    animations.advance(1000ms);
    flush();
    EXPECT_DOUBLE_EQ(page->pickerReveal(0), 0.0);
    EXPECT_LT(first->height(), midHeight);
    const int shutHeight = first->height();

    // The header opens it again; shut again while opening, it turns back
    // from where it stands, without a jump.
    clickNow(first->kindHeader());
    first = card(*sheet, 0);
    ASSERT_NE(first->picker(), nullptr);
    // The picker exists again, but with nothing revealed yet the height equals that of the shut
    // card.
    EXPECT_EQ(first->height(), shutHeight) << "it opens from shut";
    animations.advance(60ms);
    flush();
    const double opening = page->pickerReveal(0);
    EXPECT_GT(opening, 0.0);
    EXPECT_LT(opening, 1.0);
    clickNow(first->kindHeader());
    EXPECT_EQ(card(*sheet, 0)->picker(), nullptr);
    // The value right after the second click is the one from right before it, so the change of
    // direction has no jump.
    EXPECT_NEAR(page->pickerReveal(0), opening, 1e-9);
    animations.advance(1000ms);
    flush();
    EXPECT_DOUBLE_EQ(page->pickerReveal(0), 0.0);
    EXPECT_EQ(card(*sheet, 0)->height(), shutHeight);

    // A step added later shows its picker at once, the first stays shut.
    clickNow(page->addStepButton());
    EXPECT_DOUBLE_EQ(page->pickerReveal(1), 1.0);
    EXPECT_NE(card(*sheet, 1)->picker(), nullptr);
    EXPECT_DOUBLE_EQ(page->pickerReveal(0), 0.0);
}

// The order in the model changes with the click, and pictures of the cards then slide from the old
// places to the new ones. That is why the model is checked at once and the images over time.
TEST_F(SheetHarness, AMovedStepSlidesToItsPlace)
{
    // A macro is opened as one step for each of its actions, here mute first and settings second.
    auto sheet
        = open(stored(QStringLiteral("two things"), Action::macro({Action::toggleMute(), Action::openSettings()})));
    clickButton(sheet->nextButton());
    ActionStepsPage* page = sheet->actionsPage();
    ASSERT_NE(page, nullptr);
    // Computed anew at each call, because the card at an index can be another one after a move.
    auto rectOf = [&](int i) {
        const StepCard* c = card(*sheet, i);
        return QRect(c->mapTo(sheet.get(), QPoint(0, 0)), c->size());
    };
    const QRect cards = rectOf(0).united(rectOf(1));
    const QImage before = test::render(*sheet, QStringLiteral("editor-sheet-move-0-before"));

    clickNow(card(*sheet, 0)->moveDownButton());
    EXPECT_EQ(sheet->model().steps[0].form.kind, ActionKind::openSettings) << "the order changes at once";
    EXPECT_EQ(card(*sheet, 0)->kindHeader()->text(), title(ActionKind::openSettings));
    EXPECT_NEAR(page->moveProgress(), 0.0, 1e-9);
    const QImage start = test::render(*sheet, QStringLiteral("editor-sheet-move-1-start"));
    // The new order is already in the widgets, yet not one sample may differ: the moving layer has
    // to hide it exactly.
    EXPECT_EQ(differing(start, before, cards), 0) << "the cards start where they stood";

    animations.advance(90ms);
    EXPECT_GT(page->moveProgress(), 0.0);
    EXPECT_LT(page->moveProgress(), 1.0);
    const QImage midway = test::render(*sheet, QStringLiteral("editor-sheet-move-2-midway"));
    animations.advance(1500ms);
    flush();
    EXPECT_DOUBLE_EQ(page->moveProgress(), 1.0);
    const QImage after = test::render(*sheet, QStringLiteral("editor-sheet-move-3-after"));
    EXPECT_GT(differing(after, before, cards), 100);
    // Midway must differ from the start and from the end, otherwise the cards would have jumped.
    EXPECT_GT(differing(midway, before, cards), 100);
    EXPECT_GT(differing(midway, after, cards), 100);
    const PMText* heading = page->titleView();
    const QRect above(heading->mapTo(sheet.get(), QPoint(0, 0)), heading->size());
    // The heading lies just above the cards. A tighter tolerance of 2 catches a picture that
    // slides out over it, even a faint one.
    EXPECT_EQ(differing(midway, before, above, 2), 0) << "the slide stays between the two places";
    // Midway the moved card's picture stands between where it stood and its place.
    const QRect topCard = rectOf(0);
    EXPECT_GT(differing(midway, before, topCard.adjusted(0, 0, 0, -topCard.height() / 2)), 50);
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("moveLayer"))->isVisible());

    // Moved back while sliding: the order is what the last click made.
    clickNow(card(*sheet, 1)->moveUpButton());
    animations.advance(50ms);
    // The order before these two clicks is settings, mute. The first click on the lower card gives
    // mute, settings; the second, again on whichever card is now lower, gives settings, mute.
    clickNow(card(*sheet, 1)->moveUpButton());
    settle();
    EXPECT_EQ(sheet->model().steps[0].form.kind, ActionKind::openSettings);
    EXPECT_EQ(card(*sheet, 0)->kindHeader()->text(), title(ActionKind::openSettings));
    EXPECT_DOUBLE_EQ(page->moveProgress(), 1.0);
}

// The confirmation grows and fades in over the sheet and later fades out. Its presence value runs
// from 0 to 1, and the pixels are compared with the sheet as it was before.
TEST_F(SheetHarness, TheConfirmationComesWithAScaleAndAFadeAndGoes)
{
    const Phrase phrase = stored(QStringLiteral("mute the room"), Action::toggleMute());
    store.add(phrase);
    auto sheet = open(phrase);
    clickButton(sheet->nextButton());
    clickButton(sheet->nextButton());
    const QImage before = test::render(*sheet, QStringLiteral("editor-sheet-confirmation-0-before"));
    // Without settling, so the layer exists but has no presence yet and the header still shows its
    // own colour.
    clickNow(sheet->saveButton());
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_NEAR(sheet->confirmationPresence(), 0.0, 1e-9);
    EXPECT_COLOR_NEAR(test::render(*sheet, QStringLiteral("editor-sheet-confirmation-1-start")).pixelColor(300, 40),
        PMTheme::panel, 3);

    animations.advance(120ms);
    const double presence = sheet->confirmationPresence();
    EXPECT_GT(presence, 0.0);
    EXPECT_LT(presence, 1.0);
    const QImage coming = test::render(*sheet, QStringLiteral("editor-sheet-confirmation-2-coming"));
    // The colour under a fully present veil. Midway the pixel must be away from both this and the
    // bare panel.
    const QColor veiled = test::composite(palette::withAlpha(PMTheme::windowBackground, 0.95), PMTheme::panel);
    const QColor midway = coming.pixelColor(300, 40);
    EXPECT_GT(test::colorDistance(midway, PMTheme::panel), 2);
    EXPECT_GT(test::colorDistance(midway, veiled), 2);
    // Scaled about the centre, the veil does not reach the sheet's edge yet.
    EXPECT_COLOR_NEAR(coming.pixelColor(3, 360), before.pixelColor(3, 360), 3);

    animations.advance(1500ms);
    flush();
    EXPECT_DOUBLE_EQ(sheet->confirmationPresence(), 1.0);
    // An effect left on would make the layer go through an extra picture at every repaint, so it
    // has to be gone at rest.
    EXPECT_EQ(sheet->confirmation()->graphicsEffect(), nullptr) << "at rest it draws itself";
    const QImage shown = test::render(*sheet, QStringLiteral("editor-sheet-confirmation-3-shown"));
    EXPECT_COLOR_NEAR(shown.pixelColor(300, 40), veiled, 4);
    // At the left edge the veil lies over the page, not over the header, so the blend starts from
    // the pixel found there before.
    EXPECT_COLOR_NEAR(shown.pixelColor(3, 360),
        test::composite(palette::withAlpha(PMTheme::windowBackground, 0.95), before.pixelColor(3, 360)), 4);

    // Close: the sheet is done at once; the layer fades out over a quarter second.
    clickNow(find<QAbstractButton>(sheet->confirmation(), "confirmationClose"));
    EXPECT_EQ(cancels, 1);
    // The accessor gives null as soon as Close is pressed, while the layer itself lives on to
    // fade; presence is still read from the sheet.
    EXPECT_EQ(sheet->confirmation(), nullptr);
    animations.advance(120ms);
    const double leaving = sheet->confirmationPresence();
    EXPECT_GT(leaving, 0.0);
    EXPECT_LT(leaving, 1.0);
    // 120 and 200 ms make 320, past the quarter second, so the layer must now be gone from the
    // tree and not just clear.
    animations.advance(200ms);
    flush();
    EXPECT_DOUBLE_EQ(sheet->confirmationPresence(), 0.0);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("confirmationOverlay")), nullptr);
    EXPECT_EQ(store.phrases().size(), 1) << "saved once, as an update";
}

// The program's own confirmation: the keyboard is inside it from the
// start, nothing under it takes a key or a click, and its Close is a Tab
// or two away once the demonstration ends.
TEST_F(SheetHarness, TheSavedPhraseConfirmationHoldsTheKeyboardAndCloseIsNear)
{
    // The demonstration runs on this clock and the sheet's animations on the harness's, so the two
    // can be moved separately.
    ManualClock timeline;
    const Phrase phrase = stored(QStringLiteral("mute the room"), Action::toggleMute());
    store.add(phrase);
    PhraseEditorOptions options;
    options.makeConfirmation = savedPhraseConfirmation(timeline);
    auto sheet = open(phrase, options);
    // hasFocus() is true only in the active window. Without this, the focus checks below would
    // fail for a reason that has nothing to do with the sheet.
    QApplication::setActiveWindow(sheet.get());
    clickButton(sheet->nextButton());
    clickButton(sheet->nextButton());
    ReviewPage* review = sheet->reviewPage();
    ASSERT_NE(review, nullptr);
    // Copies taken before saving, to show afterwards that no key got through to the page.
    const CompletionFields before = sheet->model().completion;
    const Phrase phraseBefore = sheet->model().phrase;
    clickButton(sheet->saveButton());
    QWidget* overlay = sheet->findChild<QWidget*>(QStringLiteral("confirmationOverlay"));
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_NE(sheet->confirmation()->findChild<PhraseDemo*>(), nullptr) << "the program's confirmation, not a stand-in";

    // Focus on the overlay itself counts as inside, as does focus on anything under it; no focus
    // at all does not.
    const auto insideOverlay = [&] {
        QWidget* focus = sheet->focusWidget();
        return focus && (focus == overlay || overlay->isAncestorOf(focus));
    };
    EXPECT_TRUE(insideOverlay()) << "the keyboard moves into the confirmation";
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds of Tab are enough to go round a short chain several times. With no focus
        // widget the key goes to the sheet, where it would arrive from a real keyboard.
        QWidget* focus = sheet->focusWidget() ? sheet->focusWidget() : sheet.get();
        QTest::keyClick(focus, Qt::Key_Tab);
        // Space presses whatever has the focus, so a focus that slipped out would switch a control
        // of the page and show in the comparison below.
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet.get(), Qt::Key_Space);
        flush();
        EXPECT_FALSE(review->isAncestorOf(sheet->focusWidget())) << "Tab " << i << " reached the page under it";
        EXPECT_FALSE(sheet->cancelButton()->hasFocus() || sheet->saveButton()->hasFocus());
    }
    EXPECT_TRUE(sheet->model().completion == before) << "Space changed nothing under it";
    EXPECT_EQ(sheet->model().phrase.enabled, phraseBefore.enabled);
    EXPECT_EQ(sheet->model().phrase.cooldownSeconds, phraseBefore.cooldownSeconds);
    // A click on the page's controls under the layer reaches none of them.
    for (QAbstractButton* button : review->findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(cancels, 0);

    // The demonstration ends with its Close button; the keyboard finds it.
    timeline.advance(std::chrono::milliseconds(1100));
    // The two clocks take turns, so that a transition begun by a step of the demonstration can
    // finish before the next long stretch, and the last one before the button is looked at.
    animations.advance(std::chrono::milliseconds(500));
    timeline.advance(std::chrono::seconds(20));
    animations.advance(std::chrono::milliseconds(1500));
    flush();
    auto* close = sheet->confirmation()->findChild<PhraseDemo*>()->closeButton();
    ASSERT_TRUE(close->isVisible());
    // The button's geometry is in its parent's coordinates, so it is shifted by where the parent
    // lies in the overlay before the two are compared.
    EXPECT_TRUE(
        overlay->rect().contains(close->geometry().translated(close->parentWidget()->mapTo(overlay, QPoint()))));
    int tabs = 0;
    // Counts the Tabs needed; the limit of 10 ends the loop if the button cannot be reached.
    while (!close->hasFocus() && tabs < 10) {
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet.get(), Qt::Key_Tab);
        ++tabs;
    }
    EXPECT_TRUE(close->hasFocus());
    EXPECT_LE(tabs, 2) << "Close is near";
    test::render(*sheet, QStringLiteral("editor-sheet-confirmation-close-focused"));
    // Space on the focused button does what a click does: the count goes to 1 and the page's
    // controls are enabled again.
    QTest::keyClick(close, Qt::Key_Space);
    flush();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(review->findChildren<QAbstractButton*>().value(0)->isEnabled()) << "the page takes input again";
}

// The sheet draws its own frame, since its window has none from the desktop. Square is the
// default; rounded leaves the corners transparent for a window that can show what is behind.
TEST_F(SheetHarness, TheFrameIsRoundedWithItsBorderOrSquare)
{
    auto sheet = open(std::nullopt);
    EXPECT_FALSE(sheet->roundedFrame());
    const QImage square = test::render(*sheet, QStringLiteral("editor-sheet-frame-square"));
    EXPECT_COLOR_NEAR(square.pixelColor(0, 0), PMTheme::hairline, 3);
    EXPECT_COLOR_NEAR(square.pixelColor(2, 2), PMTheme::panel, 3);
    EXPECT_COLOR_NEAR(square.pixelColor(0, 360), PMTheme::hairline, 3);

    sheet->setRoundedFrame(true);
    const QImage rounded = test::render(*sheet, QStringLiteral("editor-sheet-frame-rounded"));
    // One pixel in from each corner of the 780 by 720 sheet: 778 and 718 are the last column and
    // row, less one.
    for (const QPoint corner : {QPoint(1, 1), QPoint(778, 1), QPoint(1, 718), QPoint(778, 718)})
        EXPECT_EQ(rounded.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
    // The border runs inside the edge on the straight parts, over the header,
    // the page and the footer alike.
    for (const QPoint edge : {QPoint(390, 0), QPoint(0, 360), QPoint(779, 360), QPoint(390, 719), QPoint(0, 30)})
        EXPECT_COLOR_NEAR(rounded.pixelColor(edge), PMTheme::hairline, 3) << edge.x() << "," << edge.y();
    EXPECT_COLOR_NEAR(rounded.pixelColor(390, 3), PMTheme::panel, 3);
    EXPECT_COLOR_NEAR(rounded.pixelColor(12, 12), PMTheme::panel, 3) << "inside the corner's curve";
    // The bottom mirror of (12, 12): the last row is 719, and 719 less 12 is 707.
    EXPECT_COLOR_NEAR(rounded.pixelColor(12, 707), PMTheme::panel, 3);
    // The curve: clear on the corner's diagonal, solid past it.
    EXPECT_LT(rounded.pixelColor(3, 3).alpha(), 40);
    // Fully opaque at 8 pixels in on the diagonal, nearly clear at 3: the curve passes between the
    // two points.
    EXPECT_EQ(rounded.pixelColor(8, 8).alpha(), 255);
}

// Opens the real window twice, once with translucency and once without. With it, the window is
// larger than the sheet to make room for a shadow; without it, the two are the same size and the
// sheet is square.
TEST_F(SheetHarness, TheWindowIsModalFramelessAndShadowedWhereTheDesktopComposes)
{
    QWidget owner;
    owner.setAttribute(Qt::WA_DontShowOnScreen);
    owner.resize(900, 800);
    owner.show();
    struct Case {
        bool translucent;
        QSize size;
        const char* render;
    };
    // The sheet sits at (30, 20) in the larger window. 780 plus 30 on both sides is 840; 720 plus
    // 20 above leaves 40 below to make 780, as the shadow falls downwards.
    for (const Case& c : {Case{true, QSize(840, 780), "editor-window-translucent"},
             Case{false, QSize(780, 720), "editor-window-opaque"}}) {
        SCOPED_TRACE(c.render);
        PhraseEditorOptions options;
        // Captures the loop's case by reference, which holds because the window is closed before
        // the next turn.
        options.translucentWindows = [&c] { return c.translucent; };
        // Kept in a QPointer, which turns null when the window is deleted; a plain pointer could
        // not show that at the end of the loop.
        QPointer<PhraseEditorWindow> window = PhraseEditorWindow::open(
            &owner, context(), std::nullopt, options, [](const Phrase&) { return succeeded(); });
        settle();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        EXPECT_EQ(window->translucent(), c.translucent);
        EXPECT_EQ(window->testAttribute(Qt::WA_TranslucentBackground), c.translucent);
        EXPECT_EQ(window->size(), c.size);
        EXPECT_EQ(window->sheet()->size(), QSize(780, 720)) << "the sheet keeps its size";
        EXPECT_EQ(window->sheet()->roundedFrame(), c.translucent);
        const QImage image = test::render(*window, QString::fromLatin1(c.render));
        const QPoint sheetAt = window->sheet()->mapTo(window.data(), QPoint(0, 0));
        if (c.translucent) {
            EXPECT_EQ(sheetAt, QPoint(30, 20));
            // The shadow: black, strongest under the sheet's bottom edge, gone
            // at the window's edge.
            const QColor below = image.pixelColor(420, 20 + 720 + 10);
            // The point is at y 750, ten pixels under the sheet's bottom edge at 740 and halfway
            // across the window.
            EXPECT_GT(below.alpha(), 60);
            EXPECT_LT(std::max({below.red(), below.green(), below.blue()}), 10);
            EXPECT_LT(image.pixelColor(420, 779).alpha(), 8);
            EXPECT_LT(image.pixelColor(2, 400).alpha(), 8);
            // Ten pixels left of the sheet against twelve above it: the side must be darker.
            EXPECT_GT(image.pixelColor(20, 400).alpha(), image.pixelColor(420, 8).alpha()) << "it falls downwards";
            EXPECT_LT(image.pixelColor(31, 21).alpha(), 200) << "the sheet's corner shows the shadow, not the panel";
        } else {
            EXPECT_EQ(sheetAt, QPoint(0, 0));
            EXPECT_COLOR_NEAR(image.pixelColor(0, 0), PMTheme::hairline, 3);
            EXPECT_EQ(image.pixelColor(1, 1).alpha(), 255);
        }
        window->close();
        // Deletion on close is deferred to the event loop, so the pointer is still set until the
        // events have run.
        flush();
        EXPECT_FALSE(window) << "closing deletes it";
    }
}

// The folder step's picker, when the sheet is given none, is Qt's own dialog:
// it must open in the dark look (the static helper came up in Qt's light
// default) and give nothing back when the user cancels.
TEST(FolderPicker, OpensInTheDarkLookAndCancelGivesNothing)
{
    QImage shown;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // chooseFolderDialog() blocks until its dialog ends, so the timer is set first and fires
    // inside the dialog's own event loop. It finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* seen = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!seen)
            return;
        mode = seen->fileMode();
        seen->resize(640, 420);
        shown = test::render(*seen, QStringLiteral("editor-folder-dialog"), PMTheme::windowBackground);
        // Comes last: it ends the dialog, and the blocked call below then returns with nothing
        // chosen.
        seen->reject();
    });
    EXPECT_EQ(chooseFolderDialog(nullptr), QString());
    // The image stays null if the timer found no dialog, which separates that failure from one of
    // wrong colours.
    ASSERT_FALSE(shown.isNull()) << "no file dialog was open";
    EXPECT_EQ(mode, QFileDialog::Directory);
    // Reads one point near the bottom edge, halfway across, as grey from 0 to 255. Below 80 is
    // dark; a light palette would be far above it.
    EXPECT_LT(qGray(shown.pixel(shown.width() / 2, shown.height() - 8)), 80) << "Qt's light default";
}

} // namespace
} // namespace pm
