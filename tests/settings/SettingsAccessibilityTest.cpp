// The settings window as a screen reader and a keyboard meet it: in each
// tab and state, every control has a role and a name, every text on screen
// is said, and Tab reaches every control.

#include "SettingsHarness.h"
#include "design/AccessibleWalk.h"
#include "design/PMSidebarItem.h"
#include "settings/PhraseDeleteConfirmation.h"
#include "settings/PhraseRow.h"
#include "settings/PhrasesTab.h"
#include "settings/SettingsRootView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>
#include <QtTest/QTest>

#include <functional>

namespace pm::test {
namespace {

// Fixture for the whole window, sidebar included. open() shows it on a fresh set of fakes; the
// test then picks a tab with select() and pumps before it looks at the controls.
class SettingsAccessibilityTest : public SettingsHarness {
protected:
    std::unique_ptr<SettingsRootView> open(QList<Phrase> phrases)
    {
        make(std::move(phrases));
        auto view = std::make_unique<SettingsRootView>(context());
        // The test of the window's role expects exactly this title as its accessible name.
        view->setWindowTitle(QStringLiteral("Parlomatic Settings"));
        view->show();
        pump();
        return view;
    }
    // Seven numbered phrases with "lock screen" added last, so its row is the one that
    // rows().back() gives. Of the numbered ones, "phrase 1" is off and "phrase 2" is on.
    static QList<Phrase> eightPhrases()
    {
        QList<Phrase> list = numberedPhrases(7, true);
        list.push_back(phrase(QStringLiteral("lock screen")));
        return list;
    }
};

// One row of the table below: the label for the trace, the index of the tab, whether the window
// starts with the eight phrases or none, and an optional step to take once the tab is open. An
// empty step is skipped.
struct WindowState {
    const char* name;
    int tab;
    bool phrases;
    std::function<void(SettingsRootView&)> then;
};

TEST_F(SettingsAccessibilityTest, EveryTabAndStateNamesItsControlsAndSaysItsText)
{
    // The cast gives null unless the phrases page is the current one, so this is for states on tab
    // 0 only.
    const auto phrasesPage = [](SettingsRootView& view) { return qobject_cast<PhrasesPage*>(view.currentPage()); };
    const std::vector<WindowState> states = {
        {"phrases, none yet", 0, false, {}},
        {"phrases, eight", 0, true, {}},
        {"phrases, a search that finds none", 0, true,
            [&](SettingsRootView& view) { QTest::keyClicks(phrasesPage(view)->searchField(), "zzz"); }},
        {"general", 1, true, {}},
        {"advanced", 2, true, {}},
        {"permissions", 3, true, {}},
        {"about", 4, true, {}},
        {"feedback", 5, true, {}},
    };
    for (const WindowState& state : states) {
        SCOPED_TRACE(state.name);
        // A new window for each state, so a search typed in one can't leak into the next.
        const auto view = open(state.phrases ? eightPhrases() : QList<Phrase>{});
        view->select(state.tab);
        pump();
        if (state.then)
            state.then(*view);
        // Pumped a second time because the optional step may have changed what is on screen since
        // the tab was selected.
        pump();
        const QStringList faults = accessibilityFaults(view.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // A window that exposed no controls would have no faults either, so an empty walk must not
        // count as a pass.
        EXPECT_FALSE(accessibleControls(view.get()).isEmpty());
    }
}

TEST_F(SettingsAccessibilityTest, TheWindowItsTabsAndEachRowSayWhatTheyAre)
{
    const auto view = open(eightPhrases());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Parlomatic Settings"));

    // The sidebar's items are tabs, the current one selected.
    view->select(2);
    pump();
    for (std::size_t i = 0; i < view->sidebarItems().size(); ++i) {
        QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(view->sidebarItems()[i]);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_TRUE(tab->state().selectable);
        // Holds for each item in turn: item 2 must be selected and the others must not be.
        EXPECT_EQ(tab->state().selected, i == 2) << i;
    }

    // Each row's controls say which phrase they act on; the switch its state.
    view->select(0);
    pump();
    QStringList names;
    for (const AccessibleNode& node : accessibleControls(view.get()))
        if (node.name.contains(QStringLiteral("'lock screen'")))
            names << roleName(node.role) + QLatin1Char(' ') + node.name + (node.state.checked ? " (on)" : "");
    // Compared as a whole list, so an extra control, a missing one or a changed order fails as
    // well as a wrong name.
    EXPECT_EQ(names,
        (QStringList{"CheckBox Enable 'lock screen' (on)", "Button Test 'lock screen'", "Button Edit 'lock screen'",
            "Button Delete 'lock screen'"}));
    QStringList switches;
    // The prefix leaves out "lock screen", which makes seven switches out of eight rows.
    for (const AccessibleNode& node : accessibleControls(view.get()))
        if (node.role == QAccessible::CheckBox && node.name.startsWith(QStringLiteral("Enable 'phrase")))
            switches << node.name + (node.state.checked ? " on" : " off");
    EXPECT_EQ(switches.size(), 7);
    EXPECT_EQ(switches.front(), QStringLiteral("Enable 'phrase 1' off"));
    EXPECT_EQ(switches[1], QStringLiteral("Enable 'phrase 2' on"));

    // Return presses a focused row button as Space does: Delete asks first.
    PhraseRow* row = qobject_cast<PhrasesPage*>(view->currentPage())->rows().back();
    // Relies on Delete being the last button among the row's children; a button added after it
    // would be pressed instead.
    auto* deleteButton = row->findChildren<QAbstractButton*>().back();
    ASSERT_TRUE(focus(*deleteButton));
    QTest::keyClick(deleteButton, Qt::Key_Return);
    pump();
    // Escape may destroy the confirmation or just hide it. The QPointer makes both safe to ask
    // about, and the last check accepts either.
    QPointer<PhraseDeleteConfirmation> confirm = row->findChild<PhraseDeleteConfirmation*>();
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(confirm->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(confirm)->role(), QAccessible::Dialog);
    const QStringList faults = accessibilityFaults(confirm);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    QTest::keyClick(confirm, Qt::Key_Escape);
    pump();
    EXPECT_TRUE(!confirm || !confirm->isVisible()) << "Escape closes the confirmation";
}

TEST_F(SettingsAccessibilityTest, TabReachesEveryControlOfEachTabAndNoFrameOfAScrollArea)
{
    // The six tabs have the indices 0 to 5, as in the table of states above.
    for (int tab = 0; tab < 6; ++tab) {
        SCOPED_TRACE(tab);
        const auto view = open(eightPhrases());
        view->select(tab);
        pump();
        const QList<QWidget*> chain = tabChain(view.get());
        // A scroll area may be a stop if it is an item view or a plain text edit, where keys have
        // something to act on. Any other one would cost the user a press of Tab for nothing.
        for (QWidget* stop : chain)
            EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop) && !qobject_cast<QAbstractItemView*>(stop)
                    && !stop->inherits("QPlainTextEdit"),
                false)
                << stop->metaObject()->className() << " is a stop with nothing to do";
        // Disabled controls and those with no focus policy are left out, as Tab passes them by. A
        // control that hands its focus to a proxy counts as reached when the proxy is in the
        // chain.
        for (const AccessibleNode& node : accessibleControls(view.get()))
            if (node.widget && node.widget->isEnabled() && node.widget->focusPolicy() != Qt::NoFocus)
                EXPECT_TRUE(chain.contains(node.widget) || chain.contains(node.widget->focusProxy()))
                    << node.name.toStdString() << " is not reached by Tab";
    }
}

} // namespace
} // namespace pm::test
