// The windows and the tray around a coordinator on fakes.

#include "app/CoordinatorHarness.h"
#include "app/GlobalPauseShortcut.h"
#include "app/PreferenceCatalog.h"
#include "design/PMButton.h"
#include "design/RenderSupport.h"
#include "editor/PhraseEditSheet.h"
#include "editor/PhraseEditorWindow.h"
#include "platform/HotKeyGrabber.h"
#include "settings/PhrasesTab.h"
#include "shell/AppDelegate.h"
#include "shell/ShellWindows.h"
#include "shell/SingleInstance.h"
#include "shell/StatusMenu.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QSystemTrayIcon>

namespace pm::test {
namespace {

// Runs the real delegate and program windows against the harness's coordinator and fakes. A test
// first writes its preferences and sets makeGrabber, then calls launch, because launch builds the
// coordinator, the windows and the delegate in one go. After that it drives the menu, the windows
// or the requests and compares the visible windows by name.
class AppDelegateTest : public CoordinatorHarness {
protected:
    void launch(bool trayAvailable, bool onboarded)
    {
        // A first launch is the preference left unset here, not false written to it.
        if (onboarded)
            preferences.setValue(catalog::hasCompletedOnboarding.name(), true);
        make();
        // The windows the program builds, wired as main wires them.
        windows = std::make_unique<ShellWindows>(preferences, clock, clock, nullptr);
        // ShellWindows answers from these two fields when its base class asks for a tray or a
        // grabber, so they are filled in before the delegate is made and launched.
        windows->tray = trayAvailable;
        windows->grabber = makeGrabber;
        delegate = windows->makeDelegate(*coordinator);
        delegate->finishLaunching();
        settle();
    }
    // Names the visible top-level widgets. Qt promises no order for them, so the names are sorted,
    // and comparing the whole list also catches a window that should not have opened.
    static QStringList visibleWindows()
    {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                names << w->objectName();
        names.sort();
        return names;
    }
    // Opens the settings window as a side effect, since the page is looked up among that window's
    // children. The result is null when no such page is found, which is why callers assert on it
    // first.
    PhrasesPage* phrasesPage()
    {
        delegate->showSettingsWindow();
        return delegate->settingsWindow()->findChild<PhrasesPage*>();
    }
    // The delegate goes first, while the coordinator and the windows it was made from still exist.
    void TearDown() override { delegate.reset(); }

    // Left empty, it makes ShellWindows return no grabber, so the program runs without a global
    // shortcut. It has to be set before launch, which copies it.
    std::function<std::unique_ptr<HotKeyGrabber>()> makeGrabber;
    std::unique_ptr<ShellWindows> windows;
    std::unique_ptr<AppDelegate> delegate;
};

// Holds whatever it is given, as the X server's grab would.
class FakeGrabber final : public HotKeyGrabber {
public:
    // The log belongs to the test and is held by reference, so the test can still read it once the
    // program owns the fake.
    explicit FakeGrabber(QList<std::optional<HotKey>>& sets) : m_sets(sets) {}
    Status set(std::optional<HotKey> hotKey) override
    {
        // A release is logged too, as nullopt, so the log shows the order of grabs and releases.
        m_sets << hotKey;
        m_current = hotKey;
        return succeeded();
    }
    std::optional<HotKey> current() const override { return m_current; }
    QString registration() const override { return m_current ? QStringLiteral("Held by the fake.") : QString(); }
    // Raises the signal directly, whatever is currently held; no key event is involved.
    void press() { emit pressed(); }

private:
    QList<std::optional<HotKey>>& m_sets;
    std::optional<HotKey> m_current;
};

TEST_F(AppDelegateTest, WithoutATrayTheSettingsWindowOpensAtLaunch)
{
    launch(false, true);
    EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-settings"});
    // The icon is there for a tray that comes later.
    ASSERT_NE(delegate->statusMenu(), nullptr);
    // With Qt's default of true, closing the settings window could end a program that is meant to
    // keep running without one.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

TEST_F(AppDelegateTest, WithATrayALaterLaunchOpensNoWindow)
{
    launch(true, true);
    ASSERT_NE(delegate->statusMenu(), nullptr);
    EXPECT_TRUE(visibleWindows().isEmpty());
}

TEST_F(AppDelegateTest, AFirstLaunchOpensTheOnboardingWindowOnce)
{
    launch(true, false);
    EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-onboarding"});
    QWidget* first = delegate->onboardingWindow();
    // Fixed in size, so the window manager is offered no minimise or
    // maximise button: only a custom set of hints keeps them off.
    const Qt::WindowFlags flags = first->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what make the window fixed.
    EXPECT_EQ(first->minimumSize(), QSize(720, 580));
    EXPECT_EQ(first->maximumSize(), QSize(720, 580));
    first->close();
    EXPECT_TRUE(visibleWindows().isEmpty());
    // Built once and kept: a later call shows the same window again.
    delegate->showOnboardingWindow();
    EXPECT_EQ(delegate->onboardingWindow(), first);
    EXPECT_TRUE(first->isVisible());
}

// With no tray icon to return to, closing the unfinished onboarding would leave nothing on the
// screen, so the settings take its place.
TEST_F(AppDelegateTest, WithoutATrayClosingOnboardingUnfinishedOpensTheSettings)
{
    launch(false, false);
    EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-onboarding"});
    delegate->onboardingWindow()->close();
    settle();
    EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-settings"});
}

TEST_F(AppDelegateTest, EveryWayToTheSettingsShowsTheOneWindow)
{
    launch(true, true);
    delegate->statusMenu()->settingsAction().trigger();
    QWidget* window = delegate->settingsWindow();
    ASSERT_NE(window, nullptr);
    // Closed before each further route, so that every route has to show the window again rather
    // than find it already open. The stored pointer then tells a reshown window from a newly built
    // one.
    window->close();
    // A static call that names no delegate, yet it must reach the one launched here.
    AppCoordinator::openSettingsWindow(); // the runner's open-settings action
    EXPECT_EQ(delegate->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    window->close();
    delegate->handleRequest(SingleInstance::openSettingsRequest); // a second start
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-settings"});
}

TEST_F(AppDelegateTest, TheWindowsAreBuiltWithTheirContext)
{
    launch(true, true);
    const WindowContext& context = delegate->windowContext();
    // Addresses are compared, not values: the windows must work on the coordinator's own objects,
    // since a copy would miss later changes.
    EXPECT_EQ(&context.listening, coordinator.get());
    EXPECT_EQ(&context.permissions, &coordinator->permissionManager());
    EXPECT_EQ(&context.phrases, &coordinator->phraseStore());
    EXPECT_EQ(&context.preferences, &preferences);
    context.openSettings();
    EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-settings"});
}

TEST_F(AppDelegateTest, AddAndEditOnThePhrasesPageOpenTheProgramsEditorOverThePage)
{
    launch(true, true);
    PhrasesPage* page = phrasesPage();
    ASSERT_NE(page, nullptr);
    // The add pass is cancelled before the edit pass starts, so the second editor opens on a page
    // that is no longer editing.
    for (const bool isNew : {true, false}) {
        SCOPED_TRACE(isNew ? "add" : "edit");
        if (isNew)
            page->beginAdd();
        else
            page->beginEdit(store->phrases().at(0));
        settle();
        // A QPointer turns null when its object is destroyed, so the check after cancelling proves
        // that the editor was deleted and not merely hidden. Finding it through the page also
        // shows that the page is its ancestor.
        QPointer<PhraseEditorWindow> editor = page->findChild<PhraseEditorWindow*>();
        ASSERT_FALSE(editor.isNull()) << "the program's editor opens over the page";
        EXPECT_EQ(editor->windowTitle(), isNew ? QStringLiteral("Add New Phrase") : QStringLiteral("Edit Phrase"));
        // The false comes from ShellWindows::translucentWindows.
        EXPECT_FALSE(editor->translucent()) << "the host's answer, not the editor's default";
        editor->sheet()->cancel();
        settle();
        EXPECT_TRUE(editor.isNull());
        EXPECT_FALSE(page->editing().has_value());
    }
}

// The editor's sheet (780 by 720 of its own) stands inside the 960 by 680
// settings window, its footer above the window's bottom edge.
TEST_F(AppDelegateTest, TheEditorsSheetFitsInsideTheSettingsWindow)
{
    launch(true, true);
    PhrasesPage* page = phrasesPage();
    ASSERT_NE(page, nullptr);
    QWidget* settings = delegate->settingsWindow();
    // The expected height further down is worked out from this 680, so another window size would
    // make it meaningless.
    ASSERT_EQ(settings->size(), QSize(960, 680));
    page->beginAdd();
    settle();
    PhraseEditorWindow* editor = page->findChild<PhraseEditorWindow*>();
    ASSERT_NE(editor, nullptr);
    PhraseEditSheet* sheet = editor->sheet();
    // Both rectangles are in global coordinates, because positions inside two different widgets
    // cannot be compared directly.
    const QRect window(settings->mapToGlobal(QPoint()), settings->size());
    const QRect placed(sheet->mapToGlobal(QPoint()), sheet->size());
    EXPECT_EQ(placed.width(), 780);
    // The sheet's own 720 is more than the window's 680, so it shrinks to the window's height less
    // one inset above and one below. The width of 780 fits in 960 and stays.
    EXPECT_EQ(placed.height(), 680 - 2 * PhraseEditorWindow::ownerInset);
    EXPECT_TRUE(window.contains(placed)) << placed.top() << ".." << placed.bottom() << " in " << window.top() << ".."
                                         << window.bottom();
    // The horizontal and vertical offsets together may reach one pixel, because QRect::center
    // rounds down: a height of 680 starting at 0 has its centre at 339.
    EXPECT_LE((placed.center() - window.center()).manhattanLength(), 1);
    // Whichever footer button the sheet currently shows is measured.
    QWidget* footer = sheet->saveButton()->isVisible() ? sheet->saveButton() : sheet->nextButton();
    EXPECT_TRUE(window.contains(QRect(footer->mapToGlobal(QPoint()), footer->size()))) << "Next is inside the window";

    // Both, as they stand on the screen.
    QImage both = settings->grab().toImage();
    QPainter painter(&both);
    // Grabs only the sheet's part of the editor and paints it at its offset from the window's
    // corner, since grabbing the settings window alone would leave the editor out.
    painter.drawPixmap(placed.topLeft() - window.topLeft(), editor->grab(QRect(sheet->pos(), sheet->size())));
    painter.end();
    saveRender(both, QStringLiteral("settings-with-editor"));
    editor->sheet()->cancel();
    settle();
}

TEST_F(AppDelegateTest, SavingAPhraseDeletedWhileItWasEditedIsAFailureTheEditorShows)
{
    launch(true, true);
    PhrasesPage* page = phrasesPage();
    ASSERT_NE(page, nullptr);
    // A copy, because the stored phrase is removed below while its id is still needed.
    const Phrase edited = store->phrases().at(0);
    page->beginEdit(edited);
    settle();
    PhraseEditorWindow* editor = page->findChild<PhraseEditorWindow*>();
    ASSERT_NE(editor, nullptr);
    // Removes the phrase behind the editor's back, so that save finds nothing to update.
    store->remove(edited.id);
    editor->sheet()->save();
    ASSERT_TRUE(editor->sheet()->model().saveError.has_value()) << "an update of a vanished phrase is no success";
    EXPECT_EQ(*editor->sheet()->model().saveError, QStringLiteral("this phrase was deleted meanwhile."));
    // The failed save must not bring the phrase back as a new one.
    EXPECT_EQ(store->phrases().size(), 1);
}

TEST_F(AppDelegateTest, TheMenuFollowsListeningAndTheEngineState)
{
    launch(true, true);
    StatusMenu& menu = *delegate->statusMenu();
    listen();
    EXPECT_EQ(menu.toggleAction().text(), QStringLiteral("Mute"));
    // The error arrives while listening is still switched on. The symbol follows the engine's
    // state and the title follows the listening switch, so only the symbol changes.
    engine->publish(SpeechState::error(QStringLiteral("no recogniser")));
    EXPECT_EQ(menu.currentSymbol(), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(menu.toggleAction().text(), QStringLiteral("Mute"));

    // The menu item toggles through the coordinator, which plays the toggle sound.
    menu.toggleAction().trigger();
    settle();
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_EQ(menu.toggleAction().text(), QStringLiteral("Unmute"));
    EXPECT_EQ(menu.currentSymbol(), QStringLiteral("waveform.slash")); // the stopped engine is idle
    // The sound may stand among other logged calls, so it is searched for instead of comparing the
    // whole log.
    const CallLog calls = take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "sound Bottle"), calls.end());
}

// The shortcut the user recorded holds from the launch on, without opening
// any window, and toggles listening.
TEST_F(AppDelegateTest, TheStoredGlobalPauseShortcutIsHeldFromLaunchAndTogglesListening)
{
    const HotKey ctrlAltP{35, HotKey::controlFlag | HotKey::optionFlag};
    // Stored before launch, as if recorded in an earlier run.
    catalog::globalPauseShortcut.write(preferences, ctrlAltP);
    QList<std::optional<HotKey>> sets;
    // The program takes ownership of the grabber, so this plain pointer is kept for pressing the
    // key later.
    FakeGrabber* grabber = nullptr;
    makeGrabber = [&] {
        auto made = std::make_unique<FakeGrabber>(sets);
        grabber = made.get();
        return made;
    };
    launch(true, true);
    ASSERT_NE(grabber, nullptr);
    // Exactly one call: launching neither clears the grab first nor sets it twice.
    EXPECT_EQ(sets, (QList<std::optional<HotKey>>{ctrlAltP}));
    EXPECT_TRUE(visibleWindows().isEmpty());
    ASSERT_NE(delegate->windowContext().globalPause, nullptr) << "the Advanced page shows this registration";
    EXPECT_EQ(delegate->windowContext().globalPause->registered(), ctrlAltP);

    listen();
    // The first press switches listening off and the second switches it on again, so the grab
    // outlasts a press.
    grabber->press();
    settle();
    EXPECT_FALSE(coordinator->isListening());
    grabber->press();
    settle();
    EXPECT_TRUE(coordinator->isListening());

    // A new recording replaces the grab; clearing it lets the keys go.
    const HotKey f5{96, 0};
    // Writing the preference is enough; nothing else tells the running program about the change.
    catalog::globalPauseShortcut.write(preferences, f5);
    catalog::globalPauseShortcut.remove(preferences);
    // Three entries, one per change. The new key follows the old one with no release logged
    // between them, and only removing the preference yields nullopt.
    EXPECT_EQ(sets, (QList<std::optional<HotKey>>{ctrlAltP, f5, std::nullopt}));
}

// A desktop's own shortcut (GNOME's, sway's bindsym) starts the program with
// --toggle-listening: that start hands the running one this request.
TEST_F(AppDelegateTest, ASecondStartsToggleRequestMutesAndUnmutes)
{
    launch(true, true);
    listen();
    delegate->handleRequest(SingleInstance::toggleListeningRequest);
    settle();
    EXPECT_FALSE(coordinator->isListening());
    delegate->handleRequest(SingleInstance::toggleListeningRequest);
    settle();
    EXPECT_TRUE(coordinator->isListening());
    EXPECT_TRUE(visibleWindows().isEmpty()) << "no window opens for it";
}

TEST_F(AppDelegateTest, HideMenuBarIconHidesTheTrayIconFromLaunchAndBringsItBack)
{
    catalog::globalPauseShortcut.write(preferences, HotKey{35, HotKey::controlFlag | HotKey::optionFlag});
    catalog::hideMenuBarIcon.write(preferences, true);
    launch(true, true);
    // The same icon object is checked throughout: the preference changes its visibility while the
    // program runs, without a relaunch.
    QSystemTrayIcon& icon = delegate->statusMenu()->trayIcon();
    EXPECT_FALSE(icon.isVisible());
    EXPECT_TRUE(visibleWindows().isEmpty());
    catalog::hideMenuBarIcon.write(preferences, false);
    EXPECT_TRUE(icon.isVisible());
    catalog::hideMenuBarIcon.write(preferences, true);
    EXPECT_FALSE(icon.isVisible());
    // A second start still reaches the settings while the icon is hidden.
    delegate->handleRequest(SingleInstance::openSettingsRequest);
    EXPECT_EQ(visibleWindows(), QStringList{"parlomatic-settings"});
}

} // namespace
} // namespace pm::test
