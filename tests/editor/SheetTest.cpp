#include "SheetHarness.h"
#include "design/PMButton.h"
#include "design/PMSteppers.h"
#include "design/PMText.h"
#include "design/PMTextField.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/ActionStepsPage.h"
#include "editor/AppPicker.h"
#include "editor/KindCard.h"
#include "editor/OptionGrid.h"
#include "editor/PhraseEditorWindow.h"
#include "editor/PhraseStepPage.h"
#include "editor/ReviewPage.h"
#include "editor/ShortcutPicker.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace pm::test {

std::unique_ptr<PhraseEditSheet> SheetHarness::open(
    std::optional<Phrase> phrase, PhraseEditorOptions options, SaveCallback onSave)
{
    const bool isNew = !phrase;
    const Phrase edited = phrase ? *phrase : newPhraseDraft(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    if (!onSave)
        onSave = storeSave(store, &engine, isNew);
    auto sheet = std::make_unique<PhraseEditSheet>(
        context(), edited, isNew, std::move(options), std::move(onSave), [this] { ++cancels; });
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->show();
    QCoreApplication::processEvents();
    return sheet;
}

QString SheetHarness::fileText() const
{
    QFile file(dir.filePath(QStringLiteral("config.json")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace pm::test

namespace pm {
namespace {

using test::SheetHarness;

// The events a click or key leaves queued (deferred deletions, layouts).
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void clickButton(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
    test::click(*button, button->rect().center());
    settle();
}

void key(QWidget* target, Qt::Key k)
{
    QTest::keyClick(target, k);
    settle();
}

QLineEdit* triggerEdit(PhraseEditSheet& sheet) { return sheet.phrasePage()->triggerField()->lineEdit(); }

void typeTrigger(PhraseEditSheet& sheet, const QString& text)
{
    QTest::keyClicks(triggerEdit(sheet), text);
    settle();
}

StepCard* card(PhraseEditSheet& sheet, int index) { return sheet.actionsPage()->cards().at(std::size_t(index)); }

template <typename W>
W* find(QWidget* in, const char* name)
{
    return in->findChild<W*>(QString::fromLatin1(name));
}

Phrase stored(const QString& trigger, Action action)
{
    return Phrase::make(QUuid::createUuid(), trigger, std::move(action), true, 2.0, 300,
        QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
}

TEST_F(SheetHarness, NewPhraseFromTypedTriggerToStoredFile)
{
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
    ASSERT_NE(first->picker(), nullptr);
    EXPECT_EQ(first->picker()->cards().size(), 10u);
    EXPECT_EQ(first->form(), nullptr);
    EXPECT_EQ(first->kindHeader(), nullptr);
    EXPECT_EQ(first->removeButton(), nullptr);
    EXPECT_FALSE(sheet->nextButton()->isEnabled());

    clickButton(first->picker()->card(ActionKind::openURL));
    first = card(*sheet, 0);
    EXPECT_EQ(first->picker(), nullptr) << "a choice closes the picker";
    ASSERT_NE(first->form(), nullptr);
    EXPECT_EQ(first->summaryText(), QStringLiteral("Open URL…"));
    auto* url = find<PMTextField>(first->form(), "urlField");
    ASSERT_NE(url, nullptr);
    QTest::keyClicks(url->lineEdit(), QStringLiteral("https://www.debian.org/News/"));
    settle();
    EXPECT_EQ(card(*sheet, 0)->summaryText(), QStringLiteral("https://www.debian.org/News/"));
    key(url->lineEdit(), Qt::Key_Return);
    ASSERT_NE(sheet->reviewPage(), nullptr);

    ReviewPage* review = sheet->reviewPage();
    EXPECT_EQ(review->triggerLine()->text(), QStringLiteral("“open the news”"));
    EXPECT_EQ(review->cooldownLine()->text(), QStringLiteral("Cooldown 2.0s"));
    EXPECT_EQ(review->actionsCaption()->text(), QStringLiteral("ACTION"));
    EXPECT_EQ(review->stepRows().size(), 1u);
    EXPECT_EQ(review->arrowCount(), 0);
    EXPECT_EQ(review->testRow(), nullptr);
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save phrase"));
    EXPECT_TRUE(sheet->testButton()->isVisible() && sheet->backButton()->isVisible());
    EXPECT_FALSE(sheet->nextButton()->isVisible());

    clickButton(sheet->testButton());
    ASSERT_EQ(runner.actions.size(), 1u);
    EXPECT_EQ(runner.actions[0], Action::openURL(QStringLiteral("https://www.debian.org/News/")));
    EXPECT_EQ(runner.delays[0], 300);
    ASSERT_NE(sheet->reviewPage()->testText(), nullptr);
    EXPECT_EQ(sheet->reviewPage()->testText()->text(), QStringLiteral("✓ Test ran successfully."));
    EXPECT_TRUE(store.phrases().isEmpty()) << "Test stores nothing";

    // Return saves; a second Return and a click under the confirmation do not.
    sheet->setFocus();
    key(sheet.get(), Qt::Key_Return);
    ASSERT_EQ(store.phrases().size(), 1);
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_EQ(sheet->model().saveState, SaveState::ready);
    key(sheet.get(), Qt::Key_Return);
    sheet->save();
    EXPECT_EQ(store.phrases().size(), 1) << "saved once";
    EXPECT_FALSE(sheet->saveButton()->isEnabled() || sheet->cancelButton()->isEnabled());

    const Phrase saved = store.phrases().at(0);
    EXPECT_EQ(saved.trigger, QStringLiteral("open the news"));
    EXPECT_EQ(saved.action, Action::openURL(QStringLiteral("https://www.debian.org/News/")));
    EXPECT_FALSE(saved.completion);
    EXPECT_TRUE(fileText().contains(QStringLiteral("\"trigger\" : \"open the news\""))) << fileText().toStdString();
    EXPECT_TRUE(fileText().contains(QStringLiteral("https://www.debian.org/News/")));
    EXPECT_TRUE(log.back().find("engine.hints open the news") == 0) << "the new trigger goes to the recogniser";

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
    struct Case {
        const char* name;
        Action before;
        std::function<void(StepCard&)> edit;
        Action after;
        std::int64_t postLaunchDelayMs = 300;
    };
    auto clickIn = [](QWidget* in, const char* name) {
        auto* button = find<QAbstractButton>(in, name);
        ASSERT_NE(button, nullptr) << name;
        clickButton(button);
    };
    const std::vector<Case> cases = {
        {"shortcut", Action::shortcut(1, ModifierSet::command()),
            [](StepCard& c) { clickButton(c.form()->findChild<ShortcutPicker*>()->chip(0)); },
            Action::shortcut(1, ModifierSet{ModifierSet::command(), ModifierSet::control()})},
        {"openApp", Action::openApp(QStringLiteral("org.gnome.Calculator")),
            [](StepCard& c) {
                auto* picker = c.form()->findChild<AppPicker*>();
                clickButton(picker->chooseButton());
                ASSERT_NE(picker->chooser(), nullptr);
                emit picker->chooser()->applicationChosen(QStringLiteral("org.gnome.TextEditor"));
                settle();
            },
            Action::openApp(QStringLiteral("org.gnome.TextEditor"))},
        {"openAppThenShortcut",
            Action::openAppThenShortcut(QStringLiteral("firefox-esr"), Shortcut{17, ModifierSet::control()}),
            [](StepCard& c) {
                ASSERT_NE(c.waitAfterLaunchRow(), nullptr);
                clickButton(find<PMNumberStepper>(c.waitAfterLaunchRow(), "postLaunchStepper")->plusButton());
            },
            Action::openAppThenShortcut(QStringLiteral("firefox-esr"), Shortcut{17, ModifierSet::control()}), 350},
        {"openURL", Action::openURL(QStringLiteral("debian.org")),
            [](StepCard& c) {
                QTest::keyClicks(find<PMTextField>(c.form(), "urlField")->lineEdit(), QStringLiteral("/News"));
            },
            Action::openURL(QStringLiteral("debian.org/News"))},
        {"openFolder", Action::openFolder(QStringLiteral("~/Downloads"), false),
            [&](StepCard& c) { clickIn(c.form(), "revealPill"); },
            Action::openFolder(QStringLiteral("~/Downloads"), true)},
        {"windowAction", Action::windowAction(WindowAction::missionControl),
            [](StepCard& c) {
                for (OptionTile* tile : c.form()->findChild<OptionGrid*>()->tiles())
                    if (tile->option().id == QStringLiteral("showDesktop"))
                        clickButton(tile);
            },
            Action::windowAction(WindowAction::showDesktop)},
        {"systemControl", Action::systemControl(SystemAction::volumeUp),
            [](StepCard& c) {
                for (OptionTile* tile : c.form()->findChild<OptionGrid*>()->tiles())
                    if (tile->option().id == QStringLiteral("lockScreen"))
                        clickButton(tile);
            },
            Action::systemControl(SystemAction::lockScreen)},
        {"script", Action::appleScript(QStringLiteral("true")),
            [](StepCard& c) {
                auto* editor = find<QPlainTextEdit>(c.form(), "scriptEditor");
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

    PhraseEditorOptions options;
    options.applications = std::make_shared<test::FakeApplications>(
        QMap<QString, QString>{{QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator")},
            {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Phrase before = stored(QStringLiteral("phrase %1").arg(QString::fromLatin1(c.name)), c.before);
        store.add(before);
        auto sheet = open(before, options);
        EXPECT_EQ(sheet->headerTitle()->text(), QStringLiteral("Edit Phrase"));
        EXPECT_TRUE(sheet->nextButton()->isEnabled()) << "its own trigger is no duplicate";
        clickButton(sheet->nextButton());
        ASSERT_NE(sheet->actionsPage(), nullptr);
        c.edit(*card(*sheet, 0));
        if (QString::fromLatin1(c.name) == QStringLiteral("wait tapped")) {
            auto* stepper = find<PMNumberStepper>(card(*sheet, 1)->form(), "waitStepper");
            EXPECT_EQ(stepper->value(), 40000) << "shown as stored";
            clickButton(stepper->minusButton());
        }
        settle();
        clickButton(sheet->nextButton());
        ASSERT_NE(sheet->reviewPage(), nullptr);
        EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save changes"));
        clickButton(sheet->saveButton());
        ASSERT_NE(sheet->confirmation(), nullptr);

        const auto it = std::find_if(
            store.phrases().begin(), store.phrases().end(), [&](const Phrase& p) { return p.id == before.id; });
        ASSERT_NE(it, store.phrases().end());
        EXPECT_EQ(it->action, c.after);
        EXPECT_EQ(it->postLaunchDelayMs, c.postLaunchDelayMs);
        EXPECT_EQ(it->trigger, before.trigger);
        // The file on disk holds the same, read back through a fresh store.
        JSONPhraseStore reread(dir.filePath(QStringLiteral("config.json")));
        reread.load();
        const auto back = std::find_if(
            reread.phrases().begin(), reread.phrases().end(), [&](const Phrase& p) { return p.id == before.id; });
        ASSERT_NE(back, reread.phrases().end());
        EXPECT_EQ(*back, *it);
    }
}

TEST_F(SheetHarness, AFailedWriteShowsItsErrorAndNoConfirmation)
{
    Phrase phrase = stored(QStringLiteral("dim the lights"), Action::systemControl(SystemAction::brightnessDown));
    int calls = 0;
    Status next = failed(QStringLiteral("No space left on device"));
    auto sheet = open(phrase, {}, [&](const Phrase&) {
        ++calls;
        return next;
    });
    clickButton(sheet->nextButton());
    clickButton(sheet->nextButton());
    clickButton(sheet->saveButton());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sheet->confirmation(), nullptr);
    EXPECT_EQ(sheet->model().saveState, SaveState::idle);
    ASSERT_TRUE(sheet->saveErrorView()->isVisible());
    EXPECT_EQ(sheet->saveErrorView()->text(), QStringLiteral("Not saved: No space left on device"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled()) << "the user may try again";
    const QImage image = test::render(*sheet, QStringLiteral("editor-sheet-save-failed"));
    const QPoint strip = sheet->saveErrorView()->mapTo(sheet.get(), QPoint(0, 0)) - QPoint(10, 0);
    EXPECT_COLOR_NEAR(
        image.pixelColor(strip), test::composite(palette::withAlpha(PMTheme::red, 0.12), PMTheme::panel), 6);

    next = succeeded();
    clickButton(sheet->saveButton());
    EXPECT_EQ(calls, 2);
    EXPECT_NE(sheet->confirmation(), nullptr);
    EXPECT_FALSE(sheet->saveErrorView()->isVisible());
    // Escape under the confirmation closes as Close does.
    key(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST_F(SheetHarness, ReturnAndEscapeFollowThePage)
{
    store.add(stored(QStringLiteral("open finder"), Action::toggleMute()));
    auto sheet = open(std::nullopt);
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
    clickButton(card(*sheet, 0)->removeButton());
    ASSERT_EQ(sheet->model().steps.size(), 1u);
    EXPECT_EQ(card(*sheet, 0)->removeButton(), nullptr);
    key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(sheet->model().step, WizardStep::actions);
    EXPECT_FALSE(sheet->nextButton()->isEnabled());

    // Escape anywhere is Cancel: nothing stored.
    key(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(store.phrases().size(), 1);
}

TEST_F(SheetHarness, TheCaptureEndsOnEveryWayOut)
{
    PhraseEditorOptions options;
    options.makeCapture = [this](QObject* parent) {
        capture = new test::FakeCapture(parent);
        return capture;
    };
    auto sheet = open(std::nullopt, options);
    QAbstractButton* record = sheet->phrasePage()->recordButton();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->toolTip(), QStringLiteral("Speak the phrase"));
    EXPECT_FALSE(sheet->phrasePage()->listeningPanel()->isVisible());

    clickButton(record);
    EXPECT_EQ(capture->starts, 1);
    EXPECT_TRUE(sheet->phrasePage()->listeningPanel()->isVisible());
    EXPECT_EQ(sheet->phrasePage()->transcriptView()->text(), QStringLiteral("Listening…"));
    EXPECT_EQ(record->toolTip(), QStringLiteral("Stop recording"));
    EXPECT_FALSE(sheet->phrasePage()->clearButton()->isVisible()) << "no Clear while recording";
    capture->hear(QStringLiteral("Turn On The Lamp"));
    settle();
    EXPECT_EQ(triggerEdit(*sheet)->text(), QStringLiteral("turn on the lamp"));
    EXPECT_EQ(sheet->phrasePage()->transcriptView()->text(), QStringLiteral("Turn On The Lamp"));
    test::render(*sheet, QStringLiteral("editor-sheet-recording"));

    // Next ends the capture.
    const int before = capture->stops;
    clickButton(sheet->nextButton());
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
    clickButton(sheet->phrasePage()->recordButton());
    ASSERT_TRUE(capture->isRecording());
    QPointer<test::FakeCapture> alive(capture);
    int stopsAtEnd = 0;
    QObject::connect(capture, &TriggerCapturing::recordingChanged, capture, [&](bool on) {
        if (!on)
            ++stopsAtEnd;
    });
    sheet.reset();
    EXPECT_EQ(stopsAtEnd, 1) << "destroying the sheet ends the capture";
}

TEST_F(SheetHarness, TestResultsAndLateReplies)
{
    runner.pending = true;
    auto sheet = open(stored(QStringLiteral("start the calculator"), Action::openApp(QStringLiteral("no.such.app"))));
    clickButton(sheet->nextButton());
    clickButton(sheet->nextButton());
    clickButton(sheet->testButton());
    clickButton(sheet->testButton());
    ASSERT_EQ(runner.actions.size(), 2u);
    runner.finishOldest(ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("no.such.app"))));
    settle();
    ASSERT_NE(sheet->reviewPage()->testText(), nullptr);
    EXPECT_TRUE(sheet->reviewPage()->testText()->text().startsWith(QStringLiteral("✗ Test failed: ")));
    EXPECT_TRUE(sheet->reviewPage()->testText()->text().contains(QStringLiteral("no.such.app")));
    const QImage image = test::render(*sheet, QStringLiteral("editor-sheet-review-failed-test"));
    const QWidget* row = sheet->reviewPage()->testRow();
    const QPoint inRow = row->mapTo(sheet.get(), QPoint(4, row->height() / 2));
    EXPECT_COLOR_NEAR(image.pixelColor(inRow), PMTheme::card, 4);

    // A reply after the sheet is gone touches nothing.
    sheet.reset();
    runner.finishOldest(ActionResult::success());
    settle();
    EXPECT_TRUE(store.phrases().isEmpty());
}

TEST_F(SheetHarness, PageRenders)
{
    store.add(stored(QStringLiteral("open spotify"), Action::toggleMute()));
    PhraseEditorOptions options;
    options.makeCapture = [this](QObject* parent) {
        capture = new test::FakeCapture(parent);
        return capture;
    };
    auto sheet = open(std::nullopt, options);
    typeTrigger(*sheet, QStringLiteral("spotify"));
    EXPECT_NE(sheet->phrasePage()->oneWordWarning(), nullptr);
    ASSERT_NE(sheet->phrasePage()->hint(), nullptr);
    QImage image = test::render(*sheet, QStringLiteral("editor-sheet-phrase"));
    // Header and footer on the panel colour, the page on the window background.
    EXPECT_COLOR_NEAR(image.pixelColor(300, 8), PMTheme::panel, 3);
    EXPECT_COLOR_NEAR(image.pixelColor(300, 715), PMTheme::panel, 3);
    EXPECT_COLOR_NEAR(image.pixelColor(770, 300), PMTheme::windowBackground, 3);
    // The current page's dot is the gradient, the others the hairline.
    const QWidget* dots = sheet->findChild<QWidget*>(QStringLiteral("stepDots"));
    const QPoint dot0 = dots->mapTo(sheet.get(), QPoint(4, 4));
    const QPoint dot2 = dots->mapTo(sheet.get(), QPoint(32, 4));
    EXPECT_GT(test::colorDistance(image.pixelColor(dot0), PMTheme::hairline), 60);
    EXPECT_COLOR_NEAR(image.pixelColor(dot2), PMTheme::hairline, 6);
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
    EXPECT_EQ(second->picker()->cards().size(), 11u);
    // The first card's up control is faded, its down control in the accent.
    ASSERT_NE(card(*sheet, 0)->moveUpButton(), nullptr);
    EXPECT_FALSE(card(*sheet, 0)->moveUpButton()->isEnabled());
    EXPECT_TRUE(card(*sheet, 0)->moveDownButton()->isEnabled());
    const QWidget* cardWidget = card(*sheet, 0);
    const QPoint cardFill = cardWidget->mapTo(sheet.get(), QPoint(cardWidget->width() / 2, 3));
    EXPECT_COLOR_NEAR(image.pixelColor(cardFill), PMTheme::card, 4);

    clickButton(second->picker()->card(ActionKind::systemControl));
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

} // namespace
} // namespace pm
