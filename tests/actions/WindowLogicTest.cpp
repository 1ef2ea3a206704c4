/*
 * Checks window commands against an in-memory window manager and a fake key poster, so neither a
 * display nor real windows are needed. Most tests start from one small desk of windows, perform
 * commands in sequence, and then look at which windows are hidden and which has the focus. The
 * command object remembers what it hid itself, and several tests depend on that memory lasting
 * from one command to the next. The last two tests make the window manager unavailable and check
 * which commands are sent as the desktop's own key chords and which are refused by name.
 */
#include "actions/ActionTexts.h"
#include "actions/KeyChords.h"
#include "actions/WindowSystemCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace pm {
namespace {

// A window manager in memory: iconify hides, activate shows and focuses.
struct FakeWindows final : WindowSystem {
    std::vector<ClientWindow> list; // bottom to top
    // Zero means that no window has the focus.
    WindowId active = 0;
    int desktop = 0, desktops = 4;
    bool showing = false, hasWm = true;
    QString missingWhy = QStringLiteral("No EWMH window manager"); // when !hasWm
    // Only activate, iconify and close are recorded. An empty log therefore says that no window
    // was touched; it doesn't cover desktop switches.
    std::vector<std::string> log;

    // Gives null for an id that isn't in the list. activate() and iconify() use the result
    // unchecked, so they need an id that exists. The pointer goes into the vector and doesn't
    // survive a change of its size.
    ClientWindow* get(WindowId id)
    {
        auto it = std::find_if(list.begin(), list.end(), [id](const ClientWindow& w) { return w.id == id; });
        return it == list.end() ? nullptr : &*it;
    }
    Status available() override { return hasWm ? succeeded() : failed(missingWhy); }
    bool supports(const char*) override { return true; }
    Result<std::vector<ClientWindow>> clientWindows() override { return list; }
    Result<WindowId> activeWindow() override { return active; }
    Status activate(WindowId id) override
    {
        log.push_back("activate " + std::to_string(id));
        get(id)->hidden = false;
        // Focus changes but the list order doesn't, so the stacking a test set up stays the same
        // throughout.
        active = id;
        return succeeded();
    }
    Status iconify(WindowId id) override
    {
        log.push_back("iconify " + std::to_string(id));
        get(id)->hidden = true;
        // Hiding the focused window leaves nothing focused, and no successor is chosen here. Any
        // new focus a test sees was therefore asked for by the commands.
        if (active == id)
            active = 0;
        return succeeded();
    }
    Status close(WindowId id) override
    {
        // Only logs the request; the window stays in the list.
        log.push_back("close " + std::to_string(id));
        return succeeded();
    }
    Result<bool> showingDesktop() override { return showing; }
    Status setShowingDesktop(bool on) override
    {
        showing = on;
        return succeeded();
    }
    Result<int> currentDesktop() override { return desktop; }
    Result<int> desktopCount() override { return desktops; }
    Status setCurrentDesktop(int d) override
    {
        desktop = d;
        return succeeded();
    }
};

// Builds a window on desktop 0, the fake's starting desktop. The class name is derived from the
// pid, so windows of one application share it.
ClientWindow window(WindowId id, std::int64_t pid, bool hidden = false)
{
    ClientWindow w;
    w.id = id;
    w.pid = pid;
    w.className = QStringLiteral("App%1").arg(pid);
    w.hidden = hidden;
    w.desktop = 0;
    return w;
}

// Gives an empty string for success and for errors of another kind, so comparing it with an
// expected message fails in both cases.
QString errorText(const ActionResult& r)
{
    const auto* unknown = r.error ? r.error->as<action_errors::Unknown>() : nullptr;
    return unknown ? unknown->message : QString();
}

constexpr std::int64_t ownPid = 999;

// Windows 1 and 2 of app 10, 3 of app 20 (minimised by the user), 4 of app
// 30, 5 of this program; app 10 in front.
struct Desk {
    FakeWindows wm;
    // Declared after wm because it is constructed with it. No key poster or desktop name is
    // passed, so commands that need a chord have none to send.
    WindowSystemCommands commands{wm, ownPid};
    Desk()
    {
        // From bottom to top: 4, 3, 5, 1, 2. The focus tests depend on this order, with 5 and the
        // hidden 3 lying above 4 so that both have to be skipped.
        wm.list = {window(4, 30), window(3, 20, true), window(5, ownPid), window(1, 10), window(2, 10)};
        wm.active = 2;
    }
    bool hidden(WindowId id) { return wm.get(id)->hidden; }
};

TEST(WindowCommands, ShowAllRestoresOnlyWhatHidingHid)
{
    Desk d;
    // Only window 4 is left to hide: 1 and 2 belong to the front application, 5 to this program,
    // and 3 is hidden already and so must not be recorded as hidden by the command.
    ASSERT_TRUE(d.commands.perform(WindowAction::hideOthers).result.isSuccess());
    EXPECT_TRUE(d.hidden(4));
    EXPECT_FALSE(d.hidden(5)) << "this program's own windows stay";
    EXPECT_FALSE(d.hidden(1));
    // A second hiding command adds to the record instead of replacing it, so the single showAll
    // below has to bring back 1, 2 and 4.
    ASSERT_TRUE(d.commands.perform(WindowAction::hideFrontApp).result.isSuccess());
    EXPECT_TRUE(d.hidden(1) && d.hidden(2));

    ASSERT_TRUE(d.commands.perform(WindowAction::showAll).result.isSuccess());
    EXPECT_FALSE(d.hidden(1) || d.hidden(2) || d.hidden(4));
    EXPECT_TRUE(d.hidden(3)) << "the user's own minimised window stays minimised";
    // The record must be empty after restoring, or a later showAll could bring back windows the
    // user has since minimised.
    EXPECT_TRUE(d.commands.hiddenByUs().empty());
}

TEST(WindowCommands, HidingMovesTheFocusToAnotherApplication)
{
    Desk d;
    ASSERT_TRUE(d.commands.perform(WindowAction::hideFrontApp).result.isSuccess());
    // Top-most shown window of another application, never this program's.
    EXPECT_EQ(d.wm.active, 4u);
}

TEST(WindowCommands, UnminimizeLastLeavesHiddenApplicationsToShowAll)
{
    Desk d;
    // Puts application 30 in front so that hiding it leaves two hidden windows: 4, hidden by the
    // command, and 3, minimised by the user. Only the record tells them apart.
    d.wm.active = 4;
    ASSERT_TRUE(d.commands.perform(WindowAction::hideFrontApp).result.isSuccess());
    ASSERT_TRUE(d.hidden(4));
    ASSERT_TRUE(d.commands.perform(WindowAction::unminimizeLast).result.isSuccess());
    EXPECT_FALSE(d.hidden(3));
    EXPECT_TRUE(d.hidden(4));
    // Window 4 is still hidden at this point, yet the command finds nothing, because windows
    // hidden by the commands are left to showAll.
    EXPECT_EQ(errorText(d.commands.perform(WindowAction::unminimizeLast).result), "No minimized windows found");
}

TEST(WindowCommands, WindowsShownByOtherMeansAreForgotten)
{
    Desk d;
    ASSERT_TRUE(d.commands.perform(WindowAction::hideOthers).result.isSuccess());
    d.wm.get(4)->hidden = false; // the user brings it back from a task bar
    // Commands run while window 4 is visible again, which gives the record a chance to drop it.
    // Without one in between, the change made behind its back couldn't be noticed.
    ASSERT_TRUE(d.commands.perform(WindowAction::nextDesktop).result.isSuccess());
    ASSERT_TRUE(d.commands.perform(WindowAction::hideFrontApp).result.isSuccess());
    // The flag looks just as it did after hideOthers, so showAll can leave this window alone only
    // if the record has forgotten it.
    d.wm.get(4)->hidden = true; // and later minimises it by hand
    ASSERT_TRUE(d.commands.perform(WindowAction::showAll).result.isSuccess());
    EXPECT_FALSE(d.hidden(1) || d.hidden(2));
    EXPECT_TRUE(d.hidden(4)) << "a window the user minimised is not ours to restore";
}

TEST(WindowCommands, MinimizeAsksForAFollowUpActivation)
{
    Desk d;
    // Minimises window 2 alone and returns the application it belonged to. The focus isn't moved
    // yet; that is left to the caller through activateNextApp().
    const auto outcome = d.commands.perform(WindowAction::minimizeFrontWindow);
    ASSERT_TRUE(outcome.result.isSuccess());
    EXPECT_TRUE(d.hidden(2));
    ASSERT_TRUE(outcome.reactivateAfter.has_value());
    EXPECT_EQ(outcome.reactivateAfter->pid, 10);
    d.commands.activateNextApp(*outcome.reactivateAfter);
    // Window 1 is visible and higher in the stack, but it belongs to pid 10, the application just
    // minimised, so the focus goes on to 4.
    EXPECT_EQ(d.wm.active, 4u);
    d.wm.active = 0;
    EXPECT_EQ(errorText(d.commands.perform(WindowAction::minimizeFrontWindow).result), "No frontmost application");
}

TEST(WindowCommands, DesktopSwitchStopsAtTheEnds)
{
    Desk d;
    // Start, command and expected desktop. The fake has four desktops, numbered 0 to 3, so 0 and 3
    // are the ends, where a switch succeeds without moving or wrapping round.
    const std::tuple<int, WindowAction, int> cases[]
        = {{0, WindowAction::prevDesktop, 0}, {0, WindowAction::nextDesktop, 1}, {2, WindowAction::nextDesktop, 3},
            {3, WindowAction::nextDesktop, 3}, {3, WindowAction::prevDesktop, 2}};
    for (const auto& [from, action, to] : cases) {
        d.wm.desktop = from;
        EXPECT_TRUE(d.commands.perform(action).result.isSuccess());
        EXPECT_EQ(d.wm.desktop, to) << from << " " << rawValue(action).toStdString();
    }
    // With a single desktop both ends are the same, so neither direction may move.
    d.wm.desktops = 1;
    d.wm.desktop = 0;
    d.commands.perform(WindowAction::nextDesktop);
    d.commands.perform(WindowAction::prevDesktop);
    EXPECT_EQ(d.wm.desktop, 0);
}

TEST(WindowCommands, CommandsWithoutAnEquivalentFailByName)
{
    Desk d;
    EXPECT_EQ(errorText(d.commands.perform(WindowAction::missionControl).result),
        "Overview is not available on this desktop");
    EXPECT_EQ(errorText(d.commands.perform(WindowAction::appExpose).result),
        QString::fromUtf8("App Exposé is not available on this desktop"));
    // Now the refusal comes from the window manager being absent, and its reason is added in
    // brackets after the usual text.
    d.wm.hasWm = false;
    EXPECT_EQ(errorText(d.commands.perform(WindowAction::showDesktop).result),
        "Show Desktop is not available on this desktop (No EWMH window manager)");
    EXPECT_TRUE(d.wm.log.empty());
}

struct FakeChords final : KeyChordPosting {
    bool trusted = true;
    ActionResult result = ActionResult::success();
    QStringList posted;
    bool isTrusted() override { return trusted; }
    ActionResult postChord(const QString& chord) override
    {
        // Recorded before the result is returned, so a chord whose posting fails is still listed.
        posted << chord;
        return result;
    }
};

// The overviews belong to the desktop's shell, not the window manager: its
// own chords, where it has one.
TEST(WindowCommands, OverviewsAreTheDesktopsOwnChords)
{
    const ActionResult denied = ActionResult::failure(ActionError::postEventDenied());
    const ActionResult typingFailed = ActionResult::failure(ActionError::unknown(QStringLiteral("no XTest")));
    const auto missing
        = [](const char* what) { return ActionResult::failure(ActionError::unknown(QString::fromUtf8(what))); };
    // The last two members have defaults, so only rows about missing permission or a failed key
    // press need to spell them out.
    struct Case {
        const char* desktop;
        WindowAction action;
        ActionResult expected;
        QStringList posted;
        bool trusted = true;
        ActionResult postResult = ActionResult::success();
    };
    // "ubuntu:GNOME" is a colon-separated list and has to match on its GNOME entry. In the denied
    // row nothing is posted, so permission is checked before typing. In the last row the chord is
    // posted and the poster's own error comes back unchanged.
    const Case cases[] = {
        {"GNOME", WindowAction::missionControl, ActionResult::success(), {"Super_L"}},
        {"ubuntu:GNOME", WindowAction::missionControl, ActionResult::success(), {"Super_L"}},
        {"GNOME", WindowAction::appExpose, missing("App Exposé is not available on this desktop"), {}},
        {"KDE", WindowAction::missionControl, ActionResult::success(), {"Ctrl+F9"}},
        {"KDE", WindowAction::appExpose, ActionResult::success(), {"Ctrl+F7"}},
        {"openbox", WindowAction::missionControl, missing("Overview is not available on this desktop"), {}},
        {"", WindowAction::appExpose, missing("App Exposé is not available on this desktop"), {}},
        {"KDE", WindowAction::appExpose, denied, {}, false},
        {"KDE", WindowAction::missionControl, typingFailed, {"Ctrl+F9"}, true, typingFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " " + rawValue(c.action).toStdString());
        FakeWindows wm;
        wm.hasWm = false; // not needed for these
        auto keys = std::make_shared<FakeChords>();
        keys->trusted = c.trusted;
        keys->result = c.postResult;
        WindowSystemCommands commands(wm, ownPid, keys, QString::fromUtf8(c.desktop));
        const auto outcome = commands.perform(c.action);
        EXPECT_EQ(outcome.result, c.expected);
        // A chord leaves no window for the caller to follow up on, whether it worked or not.
        EXPECT_FALSE(outcome.reactivateAfter);
        EXPECT_EQ(keys->posted, c.posted);
        EXPECT_TRUE(wm.log.empty());
    }
}

// Where the windows are out of reach (GNOME on Wayland), the shell's own
// chords do what they can, on the focused window; the rest say where they
// are missing, before any key is typed.
TEST(WindowCommands, OnGnomeWaylandTheShellsChordsStandInForTheWindowManager)
{
    // The reason set below already starts with "not available on", so here it takes the place of
    // the usual "on this desktop" ending instead of being added in brackets.
    const auto missing = [](WindowAction action) {
        return ActionResult::failure(
            ActionError::unknown(commandTitle(action) + QStringLiteral(" is not available on GNOME Wayland")));
    };
    struct Case {
        const char* desktop;
        WindowAction action;
        ActionResult expected;
        QStringList posted;
    };
    // Minimising, closing and switching desktops each have a chord. Hiding other applications and
    // restoring a minimised window have none, so those rows expect a refusal and no key.
    const Case cases[] = {
        {"GNOME", WindowAction::minimizeFrontWindow, ActionResult::success(), {"Super+h"}},
        {"ubuntu:GNOME", WindowAction::closeFrontWindow, ActionResult::success(), {"Alt+F4"}},
        {"GNOME", WindowAction::nextDesktop, ActionResult::success(), {"Super+Page_Down"}},
        {"GNOME", WindowAction::prevDesktop, ActionResult::success(), {"Super+Page_Up"}},
        {"GNOME", WindowAction::hideOthers, missing(WindowAction::hideOthers), {}},
        {"GNOME", WindowAction::unminimizeLast, missing(WindowAction::unminimizeLast), {}},
        {"GNOME", WindowAction::missionControl, ActionResult::success(), {"Super_L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " " + rawValue(c.action).toStdString());
        FakeWindows unreachable;
        unreachable.hasWm = false;
        // This wording, together with the GNOME name, sets these rows apart from the earlier test,
        // where the manager is merely absent.
        unreachable.missingWhy = QStringLiteral("not available on GNOME Wayland");
        auto keys = std::make_shared<FakeChords>();
        WindowSystemCommands commands(unreachable, ownPid, keys, QString::fromUtf8(c.desktop));
        EXPECT_EQ(commands.perform(c.action).result, c.expected);
        EXPECT_EQ(keys->posted, c.posted);
        EXPECT_TRUE(unreachable.log.empty());
    }
    // Untrusted keys are said as such, not as a missing command.
    auto untrusted = std::make_shared<FakeChords>();
    // Minimising does have a chord on GNOME, so the denial has to come through as itself; the "not
    // available" text would wrongly tell the user that the command doesn't exist here.
    untrusted->trusted = false;
    FakeWindows unreachable;
    unreachable.hasWm = false;
    unreachable.missingWhy = QStringLiteral("not available on GNOME Wayland");
    WindowSystemCommands commands(unreachable, ownPid, untrusted, QStringLiteral("GNOME"));
    EXPECT_EQ(commands.perform(WindowAction::minimizeFrontWindow).result,
        ActionResult::failure(ActionError::postEventDenied()));
}

} // namespace
} // namespace pm
