// The program's windows, built as main builds them, read from the
// accessibility bus by a screen reader's client (pyatspi) on the test desktop
// of scripts/ci-services: their roles and names, the values and descriptions
// after a change, where the keyboard is after a page change, and what is
// announced.

#include "AtspiReader.h"
#include "WindowsHarness.h"
#include "design/PMButton.h"
#include "design/PMSidebarItem.h"
#include "design/PMTextField.h"
#include "editor/PhraseEditSheet.h"
#include "editor/PhraseEditorWindow.h"
#include "editor/PhraseStepPage.h"
#include "editor/ReviewPage.h"
#include "onboarding/OnboardingView.h"
#include "platform/HostWords.h"
#include "settings/AdvancedTab.h"
#include "settings/SettingsRootView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace pm::test {
namespace {

using Reader = AtspiReader;

class WindowsAtspiTest : public WindowsHarness {
public:
    static void SetUpTestSuite()
    {
        // Qt's bridge starts with the program, as it does when a screen reader runs.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        static int argc = 1;
        static char name[] = "shell_windows_atspi_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }

protected:
    void launch(bool onboarded)
    {
        ASSERT_FALSE(qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()) << "run inside scripts/ci-services";
        WindowsHarness::launch(onboarded);
    }
    // Shown, active and on the bus, so that focus and events are real.
    static void raise(QWidget* window)
    {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(spinUntil([&] { return window->isVisible() && QAccessible::isActive(); }));
        spinUntil([] { return false; }, 300);
    }
    template <typename T>
    static T* button(QWidget* root, const QString& name)
    {
        for (auto* b : root->findChildren<T*>())
            if (b->accessibleName() == name || (b->accessibleName().isEmpty() && b->text() == name))
                return b;
        return nullptr;
    }
};

TEST_F(WindowsAtspiTest, OnboardingIsAFrameAndContinueTakesTheKeyboardIntoTheNextPage)
{
    // Nothing granted yet: the permissions page has its Grant buttons.
    permissions.microphone = PermissionStatus::notRequested;
    permissions.speech = PermissionStatus::notRequested;
    launch(false);
    QWidget* window = delegate->onboardingWindow();
    ASSERT_NE(window, nullptr);
    raise(window);
    Reader reader;
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();

    QList<Reader::Node> tree = reader.walk();
    EXPECT_TRUE(Reader::find(tree, QStringLiteral("frame"), QStringLiteral("Welcome to Parlomatic")))
        << "the window the program builds is a frame named by its title";
    reader.events();

    auto* view = window->findChild<OnboardingView*>();
    ASSERT_NE(view, nullptr);
    auto* primary = button<QAbstractButton>(view, QStringLiteral("Continue"));
    ASSERT_NE(primary, nullptr);
    primary->setFocus();
    QTest::keyClick(primary, Qt::Key_Space);
    const QList<Reader::Event> events = reader.events(1200);
    tree = reader.walk();

    // The keyboard is on the new page's first control, inside a panel its
    // title names, which a screen reader says as it moves there.
    const QStringList moves = Reader::focusMoves(events);
    EXPECT_TRUE(moves.contains(QStringLiteral("push button Grant Microphone"))) << moves.join(" | ").toStdString();
    const auto focused = Reader::focused(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->name, QStringLiteral("Grant Microphone"));
    EXPECT_TRUE(focused->ancestors.contains(QStringLiteral("Grant a few permissions")))
        << focused->ancestors.join(" > ").toStdString();
    EXPECT_TRUE(Reader::find(tree, QStringLiteral("panel"), QStringLiteral("Grant a few permissions")));
    // Each Grant says which permission it grants.
    EXPECT_TRUE(Reader::find(tree, QStringLiteral("push button"), QStringLiteral("Grant Speech Recognition")));
}

TEST_F(WindowsAtspiTest, SettingsIsAFrameWhoseValuesAndDescriptionsFollowChanges)
{
    launch(true);
    delegate->showSettingsWindow();
    QWidget* window = delegate->settingsWindow();
    raise(window);
    auto* root = window->findChild<SettingsRootView*>();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < int(root->sidebarItems().size()); ++i)
        if (root->sidebarItems()[std::size_t(i)]->accessibleName() == QLatin1String("Advanced"))
            root->select(i);
    settle();
    Reader reader;
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();

    QList<Reader::Node> tree = reader.walk();
    EXPECT_TRUE(Reader::find(tree, QStringLiteral("frame"), QStringLiteral("Parlomatic Settings")));
    // The hold-off reads as the milliseconds it sets.
    const auto slider = Reader::find(
        tree, QStringLiteral("slider"), QStringLiteral("Hold-off for overlapping phrases, in milliseconds"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value.toDouble(), 250.0);
    EXPECT_TRUE(Reader::find(tree, QStringLiteral("push button"), QStringLiteral("Global pause shortcut: none")));
    const QString warning = QStringLiteral("Set a global pause shortcut first — otherwise you'd lose access.");
    bool warned = false;
    for (const Reader::Node& n : tree)
        warned = warned || (n.name == hostWord(HostWord::hideIconTitle) && n.description == warning);
    EXPECT_TRUE(warned) << "the switch says why it is off";
    reader.events();

    // Recording, then Ctrl+Alt+P: the recorder says each, in its name and
    // heard as it changes.
    auto* recorder = window->findChild<ShortcutRecorder*>();
    ASSERT_NE(recorder, nullptr);
    recorder->setFocus(Qt::TabFocusReason);
    QTest::keyClick(recorder, Qt::Key_Space);
    QList<Reader::Event> events = reader.events();
    QStringList names;
    for (const Reader::Event& e : events)
        if (e.type.endsWith(QLatin1String("accessible-name")))
            names << e.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Global pause shortcut: recording, press the keys")))
        << names.join(" | ").toStdString();
    EXPECT_EQ(Reader::notifications(events), QStringList{"Global pause shortcut: recording, press the keys"});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, 33, 0, 0, QStringLiteral("p"));
    QCoreApplication::sendEvent(recorder, &press);
    events = reader.events();
    tree = reader.walk();
    const QString recorded = QStringLiteral("Global pause shortcut: ") + recorder->displayedText();
    EXPECT_TRUE(recorder->displayedText().contains(QLatin1String("P"))) << recorder->displayedText().toStdString();
    EXPECT_TRUE(Reader::find(tree, QStringLiteral("push button"), recorded)) << recorded.toStdString();
    EXPECT_EQ(Reader::notifications(events), QStringList{recorded});
    // The switch's old warning is gone from what it says, and the change was sent.
    bool described = false;
    for (const Reader::Event& e : events)
        described = described
            || (e.type.endsWith(QLatin1String("accessible-description")) && e.name == hostWord(HostWord::hideIconTitle)
                && e.said.startsWith(QLatin1String("Keep Parlomatic fully hidden")));
    EXPECT_TRUE(described);
    for (const Reader::Node& n : tree) {
        if (n.name == hostWord(HostWord::hideIconTitle)) {
            EXPECT_NE(n.description, warning);
        }
    }
}

TEST_F(WindowsAtspiTest, TheEditorTakesTheKeyboardIntoEachPageAndAnnouncesWarningsResultsAndTheSave)
{
    launch(true);
    delegate->showSettingsWindow();
    raise(delegate->settingsWindow());
    PhraseEditorWindow* editor = openEditor(QStringLiteral("Edit 'paste'"));
    ASSERT_NE(editor, nullptr);
    raise(editor);
    PhraseEditSheet* sheet = editor->sheet();
    Reader reader;
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();
    reader.events();

    // A trigger that another phrase has: the warning is heard.
    QLineEdit* field = sheet->phrasePage()->triggerField()->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("copy"));
    QStringList heard = Reader::notifications(reader.events());
    ASSERT_FALSE(heard.isEmpty()) << "the duplicate warning is announced";
    EXPECT_TRUE(heard.last().contains(QLatin1String("copy"))) << heard.join(" | ").toStdString();
    EXPECT_EQ(heard.size(), 1) << "once, not at every key";

    QTest::keyClicks(field, QStringLiteral(" that"));
    reader.events();
    QTest::keyClick(field, Qt::Key_Return);
    QList<Reader::Event> events = reader.events(1000);
    QList<Reader::Node> tree = reader.walk();
    auto focused = Reader::focused(tree);
    ASSERT_TRUE(focused) << "the keyboard is somewhere after Next";
    EXPECT_TRUE(focused->ancestors.contains(QStringLiteral("Actions, step 2 of 3")))
        << focused->role.toStdString() << " " << focused->name.toStdString() << " in "
        << focused->ancestors.join(" > ").toStdString();
    EXPECT_NE(focused->name, QStringLiteral("Close"));
    EXPECT_FALSE(Reader::focusMoves(events).isEmpty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    reader.events(1000);
    ASSERT_NE(sheet->reviewPage(), nullptr);
    tree = reader.walk();
    focused = Reader::focused(tree);
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused->ancestors.contains(QStringLiteral("Review, step 3 of 3")))
        << focused->ancestors.join(" > ").toStdString();

    // The test's result is heard where it is shown.
    sheet->testButton()->click();
    settle();
    finishAction(ActionResult::success());
    ASSERT_TRUE(sheet->model().testResult);
    heard = Reader::notifications(reader.events());
    EXPECT_TRUE(heard.contains(sheet->model().testResult->text)) << heard.join(" | ").toStdString();

    // The save's confirmation: heard, and its words are in the tree.
    sheet->saveButton()->click();
    heard = Reader::notifications(reader.events(1000));
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_TRUE(heard.last().startsWith(QLatin1String("Say it. Done."))) << heard.join(" | ").toStdString();
    tree = reader.walk();
    bool words = false;
    for (const Reader::Node& n : tree)
        words = words || n.name.startsWith(QLatin1String("Say it. Done. Your phrase is live"));
    EXPECT_TRUE(words);
}

} // namespace
} // namespace pm::test
