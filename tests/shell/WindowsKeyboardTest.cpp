// The program's windows, built as main builds them, at the keyboard: where
// Tab goes, as a screen reader would follow it.

#include "WindowsHarness.h"
#include "design/PMButton.h"
#include "design/PMSidebarItem.h"
#include "design/PMTextField.h"
#include "editor/ActionStepsPage.h"
#include "editor/PhraseEditSheet.h"
#include "editor/PhraseEditorWindow.h"
#include "editor/PhraseStepPage.h"
#include "settings/SettingsRootView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace pm::test {
namespace {

class WindowsKeyboardTest : public WindowsHarness {
protected:
    void launch()
    {
        WindowsHarness::launch(true);
        delegate->showSettingsWindow();
        settle();
    }
    struct Stop {
        QString name;
        QString className;
    };
    // What each press of Tab reaches from `start` until it comes round, as a
    // screen reader names it.
    static QList<Stop> tabRound(QWidget* start)
    {
        QApplication::setActiveWindow(start->window());
        start->setFocus(Qt::TabFocusReason);
        QList<Stop> round;
        QList<QWidget*> seen;
        for (int i = 0; i < 300; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* at = QApplication::focusWidget();
            if (!at || at == start || seen.contains(at))
                break;
            seen << at;
            round << Stop{QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name),
                QString::fromLatin1(at->metaObject()->className())};
        }
        return round;
    }
};

// Every Tab stop of the settings window says what it is; after the last
// page tab come the phrases page's search and "Add phrase", nothing silent.
TEST_F(WindowsKeyboardTest, EveryTabStopOfTheSettingsWindowIsNamed)
{
    launch();
    auto* root = delegate->settingsWindow()->findChild<SettingsRootView*>();
    ASSERT_NE(root, nullptr);
    QWidget* lastTab = root->sidebarItems().back();
    const QList<Stop> round = tabRound(lastTab);
    ASSERT_GE(round.size(), 3);
    EXPECT_EQ(round[0].name, QStringLiteral("Search phrases"));
    EXPECT_EQ(round[1].name, QStringLiteral("Add phrase"));
    for (const Stop& stop : round)
        EXPECT_FALSE(stop.name.trimmed().isEmpty()) << stop.className.toStdString() << " says nothing";
}

// From the trigger field, where the editor opens: the page, then Close, then
// the footer; after Next the keyboard is in the new page, and "Add step"
// comes after the step's own controls; under the save confirmation Tab only
// visits its Close.
TEST_F(WindowsKeyboardTest, TheEditorsTabOrderFollowsItsPagesAndTheConfirmation)
{
    launch();
    PhraseEditorWindow* editor = openEditor(QStringLiteral("Edit 'paste'"));
    ASSERT_NE(editor, nullptr);
    PhraseEditSheet* sheet = editor->sheet();
    QStringList names;
    for (const Stop& stop : tabRound(sheet->phrasePage()->triggerField()->lineEdit()))
        names << stop.name;
    const qsizetype close = names.indexOf(QStringLiteral("Close"));
    ASSERT_GE(close, 0) << names.join(" | ").toStdString();
    EXPECT_LT(close, names.indexOf(QStringLiteral("Next"))) << names.join(" | ").toStdString();
    EXPECT_LT(names.indexOf(QStringLiteral("Record")), close) << "the page comes first";

    sheet->nextButton()->click();
    settle();
    ASSERT_NE(sheet->actionsPage(), nullptr);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(sheet->actionsPage()->isAncestorOf(focused)) << focused->metaObject()->className();
    names.clear();
    for (const Stop& stop : tabRound(focused))
        names << stop.name;
    const qsizetype add = names.indexOf(QStringLiteral("Add step"));
    ASSERT_GE(add, 0) << names.join(" | ").toStdString() << " from " << focused->metaObject()->className();
    EXPECT_EQ(names.value(add + 1), QStringLiteral("Close")) << "Add step is the page's last stop";

    sheet->nextButton()->click();
    settle();
    sheet->saveButton()->click();
    settle();
    ASSERT_NE(sheet->confirmation(), nullptr);
    QAbstractButton* confirmationClose = nullptr;
    for (int i = 0; i < 200 && !(confirmationClose && confirmationClose->isVisible()); ++i) {
        wait(100);
        for (auto* b : sheet->confirmation()->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String("Close"))
                confirmationClose = b;
    }
    ASSERT_TRUE(confirmationClose && confirmationClose->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), confirmationClose) << "the confirmation's Close takes the keyboard";
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), confirmationClose) << "press " << i + 1;
    }
}

} // namespace
} // namespace pm::test
