// The phrase editor as a screen reader and a keyboard meet it: every page
// and state names its controls and says its text, results and errors are
// announced, and a phrase is made and saved with the keyboard alone.

#include "SheetHarness.h"
#include "design/Accessibility.h"
#include "design/AccessibleWalk.h"
#include "design/PMButton.h"
#include "design/PMTextField.h"
#include "editor/ActionStepsPage.h"
#include "editor/KindCard.h"
#include "editor/PhraseStepPage.h"
#include "editor/ReviewPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace pm {
namespace {

using test::settle;
using test::SheetHarness;
using test::stored;

// A missing button is a fatal failure, but ASSERT_NE returns only from this helper, so the calling
// test goes on. Settling after the click lets queued events, deferred deletes and animations
// finish, so the next lookup sees the page that the click led to.
void press(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    button->click();
    settle();
}

// A macro of eight different kinds of action, so that each step on the actions page has its own
// kind of form. The number is relied on below: one test looks for the names of steps 1 to 8, and
// another expects more than 40 controls on the page.
Action eightSteps()
{
    return Action::macro({Action::openURL(QStringLiteral("https://www.debian.org/")),
        Action::shortcut(45, ModifierSet::control()), Action::openApp(QStringLiteral("org.gnome.TextEditor")),
        Action::wait(800), Action::toggleMute(), Action::openSettings(),
        Action::openFolder(QStringLiteral("/tmp"), false), Action::systemControl(SystemAction::brightnessDown)});
}

// What was announced to assistive technology, in order.
struct Alerts {
    // The announcer is shared by the whole program and outlives this object. `receiver` is the
    // connection's context, so destroying it ends the connection; without it a later announcement
    // would write to a list that is gone.
    Alerts()
    {
        QObject::connect(&a11y::announcements(), &a11y::Announcements::announced, &receiver,
            [this](QWidget*, const QString& text) { names << text; });
    }
    QObject receiver;
    QStringList names;
};

// One row of the table below. No phrase opens the sheet for a new one, and an empty `then` leaves
// the sheet on the page it opened with.
struct SheetState {
    const char* name;
    std::optional<Phrase> phrase;
    std::function<void(PhraseEditSheet&)> then;
};

TEST_F(SheetHarness, EveryPageAndStateNamesItsControlsAndSaysItsText)
{
    // Each state's steps start from the phrase page, so one call reaches the actions page and two
    // reach the review page.
    const auto next = [](PhraseEditSheet& sheet) { press(sheet.nextButton()); };
    const std::vector<SheetState> states = {
        {"phrase page, new", std::nullopt, {}},
        {"phrase page, one word", std::nullopt,
            [](PhraseEditSheet& sheet) {
                QTest::keyClicks(sheet.phrasePage()->triggerField()->lineEdit(), QStringLiteral("hello"));
                settle();
            }},
        {"actions page, a blank step", stored(QStringLiteral("x"), Action::toggleMute()),
            [&](PhraseEditSheet& sheet) {
                next(sheet);
                press(sheet.actionsPage()->addStepButton());
            }},
        {"actions page, a shortcut", stored(QStringLiteral("copy"), Action::shortcut(8, ModifierSet::control())), next},
        {"actions page, an eight-step macro", stored(QStringLiteral("eight"), eightSteps()), next},
        {"review page", stored(QStringLiteral("eight"), eightSteps()),
            [&](PhraseEditSheet& sheet) {
                next(sheet);
                next(sheet);
            }},
        {"review page, tested", stored(QStringLiteral("mute"), Action::toggleMute()),
            [&](PhraseEditSheet& sheet) {
                next(sheet);
                next(sheet);
                press(sheet.testButton());
            }},
        {"save confirmation", stored(QStringLiteral("mute"), Action::toggleMute()),
            [&](PhraseEditSheet& sheet) {
                next(sheet);
                next(sheet);
                press(sheet.saveButton());
            }},
    };
    // Every state gets a sheet of its own, so what one did to its pages can't leak into the next.
    // The trace adds the state's name to a failure, since all of them fail on the same line.
    for (const SheetState& state : states) {
        SCOPED_TRACE(state.name);
        auto sheet = open(state.phrase);
        if (state.then)
            state.then(*sheet);
        settle();
        // Once a save has put up the confirmation, that is what the user meets, so it is walked in
        // place of the sheet.
        QWidget* root = sheet->confirmation() ? sheet->confirmation() : sheet.get();
        const QStringList faults = test::accessibilityFaults(root);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SheetHarness, EachOfEightStepsSaysWhichStepItsControlsMove)
{
    auto sheet = open(stored(QStringLiteral("eight"), eightSteps()));
    press(sheet->nextButton());
    const QList<test::AccessibleNode> controls = test::accessibleControls(sheet.get());
    QStringList unnamed;
    QStringList names;
    for (const test::AccessibleNode& node : controls) {
        // A control without a name can only be reported by its role.
        if (node.name.trimmed().isEmpty())
            unnamed << test::roleName(node.role);
        names << node.name;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(' ')).toStdString();
    // Eight steps carry the same buttons, so a plain "Remove" would leave a listener guessing; the
    // number tells them apart.
    for (int step = 1; step <= 8; ++step)
        EXPECT_TRUE(names.contains(QStringLiteral("Remove step %1").arg(step))) << step;
    EXPECT_TRUE(names.contains(QStringLiteral("Move step 3 up")));
    EXPECT_TRUE(names.contains(QStringLiteral("Move step 7 down")));
    // Finding the name is not enough: two controls sharing it would pass the check above but not
    // this count.
    EXPECT_EQ(names.count(QStringLiteral("Move step 3 up")), 1);
    std::cout << "[ named    ] " << controls.size() << " controls of the eight-step macro, all named\n";
}

TEST_F(SheetHarness, ATestsResultAndAFailedSaveAreAnnounced)
{
    // Listening starts before the sheet opens, so nothing said from then on is missed.
    Alerts alerts;
    // The runner isn't pending, so it finishes a run at once with this result, and the
    // announcement is there when the press on Test has settled.
    runner.result = ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("no.such.app")));
    auto sheet = open(stored(QStringLiteral("calculator"), Action::openApp(QStringLiteral("no.such.app"))), {},
        [](const Phrase&) { return failed(QStringLiteral("No space left on device")); });
    press(sheet->nextButton());
    press(sheet->nextButton());
    press(sheet->testButton());
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(alerts.names.isEmpty());
    EXPECT_TRUE(alerts.names.back().startsWith(QStringLiteral("Test failed: "))) << alerts.names.back().toStdString();
    press(sheet->saveButton());
    // If the failed save said nothing, the last entry would still be the "Test failed: " text and
    // this would fail.
    EXPECT_EQ(alerts.names.back(), QStringLiteral("Not saved: No space left on device"));
}

// Presses `key` where the keyboard is, as a user does.
void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to whatever holds the focus, not to a control picked by the test, so a page
    // change that drops the focus fails here.
    QWidget* at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr) << "the keyboard is nowhere";
    QTest::keyClick(at, key, modifiers);
    settle();
}

// Tabs forward until the focused control is named `name`; false when the chain comes round.
bool tabTo(const QString& name)
{
    // The control already focused is checked before the first Tab. The loop doesn't notice the
    // chain coming round; the cap of 200 presses ends it.
    for (int i = 0; i < 200; ++i) {
        if (QWidget* at = QApplication::focusWidget())
            if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(at);
                node && node->text(QAccessible::Name) == name)
                return true;
        type(Qt::Key_Tab);
    }
    return false;
}

TEST_F(SheetHarness, APhraseIsMadeAndSavedWithTheKeyboardAlone)
{
    auto sheet = open(std::nullopt);
    // Asked of the sheet, this is the child that gets the focus once the window is active.
    // QApplication::focusWidget() needs an active window, so the sheet is activated and settled
    // before the second check.
    EXPECT_EQ(sheet->focusWidget(), sheet->phrasePage()->triggerField()->lineEdit())
        << "the editor opens in the trigger field";
    QApplication::setActiveWindow(sheet.get());
    settle();
    ASSERT_EQ(QApplication::focusWidget(), sheet->phrasePage()->triggerField()->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("quiet please"));
    settle();
    type(Qt::Key_Return);
    ASSERT_NE(sheet->actionsPage(), nullptr);

    // Shift+Tab and Tab move through the kinds; Space chooses one, and the
    // keyboard stays on the step: its header now says the kind.
    const QString mute = title(ActionKind::toggleMute);
    ASSERT_TRUE(tabTo(mute));
    type(Qt::Key_Space);
    EXPECT_EQ(sheet->model().steps.at(0).form.kind, ActionKind::toggleMute);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(sheet->actionsPage()->isAncestorOf(after)) << "focus stays on the page";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(after)->text(QAccessible::Name), mute);

    ASSERT_TRUE(tabTo(QStringLiteral("Next")));
    type(Qt::Key_Return);
    ASSERT_NE(sheet->reviewPage(), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("Save phrase")));
    type(Qt::Key_Space);
    // Fatal, because the lines after it read the first stored phrase.
    ASSERT_EQ(store.phrases().size(), 1);
    EXPECT_EQ(store.phrases().at(0).trigger, QStringLiteral("quiet please"));
    EXPECT_EQ(store.phrases().at(0).action, Action::toggleMute());
    ASSERT_NE(sheet->confirmation(), nullptr);
    type(Qt::Key_Escape);
    EXPECT_EQ(cancels, 1) << "Escape closes the confirmation";
}

// The controls Tab visits from `start`, by pressing Tab, until it comes round.
QList<QWidget*> tabOrder(QWidget* start)
{
    // The focus moves only within an active window, so the window comes first.
    QApplication::setActiveWindow(start->window());
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> order;
    for (int i = 0; i < 300; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        // The walk ends when the focus is lost, is back at `start`, or meets a control already
        // listed, which catches a loop that bypasses `start`. The start itself is never in the
        // list.
        if (!at || at == start || order.contains(at))
            break;
        order << at;
    }
    return order;
}

TEST_F(SheetHarness, TabGoesFromThePageToCloseThenTheFooter)
{
    auto sheet = open(stored(QStringLiteral("eight"), eightSteps()));
    press(sheet->nextButton());
    // From the header's Close: the footer's controls, then the page's, then
    // round to Close: Close comes after the page and before Next.
    const QList<QWidget*> chain = tabOrder(sheet->closeButton());
    // The position of the last footer button that Tab reached; indexOf() gives -1 for one it
    // didn't reach, which the maximum passes over.
    const int footerEnd = int(std::max({chain.indexOf(sheet->cancelButton()), chain.indexOf(sheet->backButton()),
        chain.indexOf(sheet->nextButton())}));
    // value(0) gives null for an empty chain, so that fails here and doesn't read past the end.
    ASSERT_EQ(chain.value(0), sheet->cancelButton());
    int onPage = 0;
    for (int i = 0; i < chain.size(); ++i)
        if (sheet->actionsPage()->isAncestorOf(chain[i])) {
            ++onPage;
            EXPECT_GT(i, footerEnd) << chain[i]->metaObject()->className() << " comes before the footer";
        }
    EXPECT_GT(onPage, 40) << "eight steps' controls";
    // With the check in the loop, this leaves no room for a control that is neither footer nor
    // page after the footer. With footer buttons at 0, 1 and 2 and 45 page controls, the chain has
    // 48 entries and 48 - 1 - 2 = 45.
    EXPECT_EQ(onPage, chain.size() - 1 - footerEnd) << "the page's controls close the round";
}

} // namespace
} // namespace pm
