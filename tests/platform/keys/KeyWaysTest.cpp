/*
 * Checks how a way of posting keys is chosen for a session, and that a chord is reported as typed
 * exactly when its key arrived. Each case fills a SessionProbes with attempts that either build a
 * FakeWay or fail with a reason; keys::choose picks an injector from them, and RealCGEventPoster
 * then posts Ctrl+Shift+T through it. The fakes write to one shared Wire, so a case can compare
 * the way taken, the keys that arrived and the keys still held with what the poster claims. The
 * Wire and the try counters are held by reference and must outlive the attempts and the injector.
 */
#include "actions/RealCGEventPoster.h"
#include "platform/linux/keys/KeyWays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <linux/input-event-codes.h>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pm {
namespace {

using keys::XServer;

// What reached the fake ways: "<way> +<code>" and "<way> -<code>".
struct Wire {
    std::vector<QString> events;
    // Codes pressed and not yet released. It has to be empty after a chord, even one that failed
    // halfway, or a modifier would stay stuck.
    std::set<int> held;
};

class FakeWay final : public KeyInjector {
public:
    FakeWay(QString name, Wire& wire) : m_name(std::move(name)), m_wire(wire) {}

    bool canPostEvents() override { return true; }
    QString unavailableReason() override { return {}; }
    QString way() override { return m_name; }
    // Knows just the three names that Ctrl+Shift+T needs, so a chord with another key fails here
    // instead of pressing something arbitrary.
    Result<int> codeForKeysym(const QString& name) override
    {
        static const std::map<QString, int> codes{
            {"Control_L", KEY_LEFTCTRL}, {"Shift_L", KEY_LEFTSHIFT}, {"t", KEY_T}};
        const auto it = codes.find(name);
        return it == codes.end() ? Result<int>::failure(QStringLiteral("unknown")) : Result<int>(it->second);
    }
    Status checkCode(int) override { return succeeded(); }
    Status press(int code) override
    {
        // With the name "uinput" and KEY_T, which is 20, this records "uinput +20"; the release
        // records "uinput -20". The search for the arrived key relies on this ending.
        m_wire.events.push_back(QStringLiteral("%1 +%2").arg(m_name).arg(code));
        m_wire.held.insert(code);
        return succeeded();
    }
    Status release(int code) override
    {
        m_wire.events.push_back(QStringLiteral("%1 -%2").arg(m_name).arg(code));
        m_wire.held.erase(code);
        return succeeded();
    }
    Status flush() override { return succeeded(); }

private:
    QString m_name;
    Wire& m_wire;
};

// The name is copied into the attempt, while the wire and the counter stay the caller's. The
// counter goes up per run, so zero proves that choose() did not even try this way.
keys::Attempt works(const QString& name, Wire& wire, int& tries)
{
    return [name, &wire, &tries](QString&) {
        ++tries;
        return std::make_unique<FakeWay>(name, wire);
    };
}

keys::Attempt fails(const QString& why, int& tries)
{
    return [why, &tries](QString& out) -> std::unique_ptr<KeyInjector> {
        ++tries;
        // A null injector marks the failure and the reason travels through the parameter. choose()
        // reports it behind the way's name, as in "uinput: no uinput".
        out = why;
        return nullptr;
    };
}

enum class Focus { x11, native, unknown, x11ThenNative };

// Filled by position in the table, so the five flags must stay in the order xtest, uinput,
// virtualKeyboard, kwinFakeInput, portal; swapping two would compile and test other sessions.
struct Case {
    const char* name;
    XServer xServer;
    bool wayland;
    bool xtest, uinput, virtualKeyboard, kwinFakeInput, portal; // whether each way works
    Focus focus;
    const char* way; // the way taken; "none": nothing can post
    bool typed; // whether Ctrl+Shift+T reaches the focused window
    const char* reasonHas; // in the failure's text when not typed
};

// To read a row: "wayland: virtual keyboard" has XTest working, uinput failing and the other three
// working. XTest is passed over because the X server is XWayland, uinput fails, and so the virtual
// keyboard is expected although fake input and the portal would work too.
const Case cases[] = {
    {"x11 server: XTest", XServer::own, false, true, true, true, true, true, Focus::x11, "xtest", true, ""},
    // A nested or stray compositor beside a real X server changes nothing.
    {"x11 server beside a compositor", XServer::own, true, true, true, true, true, true, Focus::x11, "xtest", true, ""},
    {"x11 server without XTest", XServer::own, false, false, true, false, false, false, Focus::x11, "uinput", true, ""},
    {"x11 server, nothing", XServer::own, false, false, false, false, false, false, Focus::x11, "none", false,
        "/dev/uinput"},
    // Wayland with XWayland and no session type set (KWin): XTest works but
    // would reach X11 windows only, so uinput goes first.
    {"wayland: uinput", XServer::xwayland, true, true, true, true, true, true, Focus::native, "uinput", true, ""},
    {"wayland: virtual keyboard", XServer::xwayland, true, true, false, true, true, true, Focus::native,
        "virtual keyboard", true, ""},
    // KWin: no virtual keyboard, but its fake input for the program its
    // installed entry names; the portal, which asks the user, is not tried.
    {"wayland on KWin: fake input", XServer::xwayland, true, true, false, false, true, true, Focus::native,
        "KWin's fake input", true, ""},
    {"wayland: portal", XServer::xwayland, true, true, false, false, false, true, Focus::native, "portal", true, ""},
    {"wayland without XWayland: portal", XServer::none, true, false, false, false, false, true, Focus::unknown,
        "portal", true, ""},
    {"xwayland only, X11 window focused", XServer::xwayland, true, true, false, false, false, false, Focus::x11,
        "xwayland", true, ""},
    {"xwayland only, native window focused", XServer::xwayland, true, true, false, false, false, false, Focus::native,
        "xwayland", false, "Wayland one"},
    {"xwayland only, focus unknown", XServer::xwayland, true, true, false, false, false, false, Focus::unknown,
        "xwayland", false, "cannot tell"},
    {"xwayland only, focus moves to a native window mid-chord", XServer::xwayland, true, true, false, false, false,
        false, Focus::x11ThenNative, "xwayland", false, "Wayland one"},
    {"wayland, nothing works", XServer::xwayland, true, false, false, false, false, false, Focus::x11, "none", false,
        "udev rule"},
    {"no display at all", XServer::none, false, true, true, true, true, true, Focus::unknown, "none", false,
        "No X11 or Wayland display"},
};

// GoogleTest finds this through the namespace of Case, so it has to stay beside that type. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The plain tests below can use the same suite name, since the table's cases are registered under
// Sessions/KeyWayChooser.
class KeyWayChooser : public testing::TestWithParam<Case> {};

TEST_P(KeyWayChooser, TakesTheFirstWayThatWorksAndNeverCallsAnUndeliveredChordTyped)
{
    const Case& c = GetParam();
    Wire wire;
    // Indexed in the order of the flags in Case: 0 is xtest, 1 uinput, 2 virtual keyboard, 3 fake
    // input, 4 portal.
    int tries[5] = {};
    int focusChecks = 0;
    keys::SessionProbes probes;
    probes.xServer = c.xServer;
    probes.waylandCompositor = c.wayland;
    probes.xtest = c.xtest ? works("xtest", wire, tries[0]) : fails("no XTest", tries[0]);
    probes.uinput = c.uinput ? works("uinput", wire, tries[1]) : fails("no uinput", tries[1]);
    probes.virtualKeyboard
        = c.virtualKeyboard ? works("virtual keyboard", wire, tries[2]) : fails("no virtual keyboard", tries[2]);
    probes.kwinFakeInput
        = c.kwinFakeInput ? works("KWin's fake input", wire, tries[3]) : fails("no fake input", tries[3]);
    probes.portal = c.portal ? works("portal", wire, tries[4]) : fails("no portal", tries[4]);
    probes.x11WindowFocused = [&]() -> std::optional<bool> {
        // Counted before the switch, so the first check sees 1. In the x11ThenNative case checks 1
        // to 4 say X11 and the fifth says native: the first press goes through, the next is
        // refused, and what is down must still be released.
        ++focusChecks;
        switch (c.focus) {
        case Focus::x11:
            return true;
        case Focus::native:
            return false;
        case Focus::unknown:
            return std::nullopt;
        case Focus::x11ThenNative:
            return focusChecks <= 4; // the three checks before the first press, and that press
        }
        return std::nullopt;
    };

    keys::Choice choice = keys::choose(probes);
    // An injector is expected even where nothing can post; its way is then "none". The next line
    // dereferences it, hence the assertion.
    ASSERT_TRUE(choice.injector);
    const QString way = choice.injector->way();
    // The fake behind this case calls itself "xtest", but the chosen way must say that it reaches
    // X11 windows only, so a part of the text is compared instead of the name.
    if (QLatin1String(c.way) == QLatin1String("xwayland"))
        EXPECT_TRUE(way.contains(QLatin1String("X11 windows only"))) << way.toStdString();
    else
        EXPECT_EQ(way, QLatin1String(c.way));
    // The way taken ends the search: nothing after it was made.
    const int taken = QLatin1String(c.way) == QLatin1String("uinput") ? 1
        : QLatin1String(c.way) == QLatin1String("virtual keyboard")   ? 2
        : QLatin1String(c.way) == QLatin1String("KWin's fake input")  ? 3
        : QLatin1String(c.way) == QLatin1String("portal")             ? 4
                                                                      : -1;
    // Rows that end in xtest, xwayland or none have taken at -1 and skip the loop. For the virtual
    // keyboard taken is 2, so tries[3] and tries[4] must be 0; above all the portal must not
    // bother the user when an earlier way works.
    for (int i = taken + 1; taken > 0 && i < 5; ++i)
        EXPECT_EQ(tries[i], 0) << "way " << i << " was tried after the one taken";

    // The poster takes the injector over and choice.injector is null from here on, which is why
    // the way's name was copied out before.
    RealCGEventPoster poster(std::move(choice.injector));
    const ActionResult result = poster.postChord(QStringLiteral("Ctrl+Shift+T"));
    EXPECT_EQ(result.isSuccess(), c.typed);
    // Looks at the end of the event, so the way's name does not matter. The space and the plus
    // keep releases and longer codes out: " +20" matches neither "uinput -20" nor "uinput +120".
    const bool keyArrived = std::find_if(wire.events.begin(), wire.events.end(), [](const QString& e) {
        return e.endsWith(QStringLiteral(" +%1").arg(KEY_T));
    }) != wire.events.end();
    // Fails in both directions: for a key that arrived though the chord was reported as failed,
    // and for one reported as typed that did not arrive.
    EXPECT_EQ(keyArrived, c.typed) << "the key itself reached a window the result does not claim";
    EXPECT_TRUE(wire.held.empty()) << "a key stayed held";
    if (!c.typed) {
        // Another kind of error leaves the text empty, and the check below then fails, since each
        // row that is not typed names a non-empty reason.
        const auto* unknown = result.error ? result.error->as<action_errors::Unknown>() : nullptr;
        const QString text = unknown ? unknown->message : QString();
        EXPECT_TRUE(text.contains(QLatin1String(c.reasonHas))) << text.toStdString();
    }
}

// GoogleTest takes letters, digits and underscores in a case's name, so "x11 server: XTest"
// becomes "x11_server__XTest". Names in the table must still differ after this, or the suite
// cannot be registered.
INSTANTIATE_TEST_SUITE_P(Sessions, KeyWayChooser, testing::ValuesIn(cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// A Wayland session with DISPLAY on an X server of its own (Xvfb beside
// sway): that server's XTest reaches none of the session's windows, so it is
// never taken, not even when nothing else works.
TEST(KeyWayChooser, AStrayXServerBesideAWaylandSessionIsNeverTypedInto)
{
    Wire wire;
    int xtestTries = 0, otherTries = 0;
    // Fake input, the portal and the focus check are left unset here, so this also shows that
    // choose() copes with missing attempts.
    keys::SessionProbes probes;
    probes.xServer = XServer::own;
    probes.waylandCompositor = true;
    // This flag is what separates the case from the table's "x11 server beside a compositor",
    // where the same server and compositor lead to XTest.
    probes.waylandSession = true;
    probes.xtest = works("xtest", wire, xtestTries);
    probes.uinput = fails("no uinput", otherTries);
    probes.virtualKeyboard = works("virtual keyboard", wire, otherTries);
    EXPECT_EQ(keys::choose(probes).injector->way(), QLatin1String("virtual keyboard"));

    probes.virtualKeyboard = fails("no virtual keyboard", otherTries);
    keys::Choice none = keys::choose(probes);
    // The XTest attempt would succeed if it were run, so an injector that cannot post, together
    // with zero tries, shows that it was ruled out beforehand.
    EXPECT_FALSE(none.injector->canPostEvents());
    EXPECT_EQ(xtestTries, 0);

    // Where the session does not say it is a Wayland one, the X server is its own.
    probes.waylandSession = false;
    EXPECT_EQ(keys::choose(probes).injector->way(), QLatin1String("xtest"));
}

TEST(KeyWayChooser, SaysWhyEachEarlierWayWasNotTaken)
{
    Wire wire;
    int tries = 0;
    keys::SessionProbes probes;
    probes.xServer = XServer::none;
    probes.waylandCompositor = true;
    probes.uinput = fails("/dev/uinput is not writable for you", tries);
    probes.virtualKeyboard = works("virtual keyboard", wire, tries);
    const keys::Choice choice = keys::choose(probes);
    // Holds the ways passed over before the one taken. XTest, which has no X server here, adds no
    // entry, and neither does the virtual keyboard that was taken.
    EXPECT_EQ(choice.notTaken, QStringList{QStringLiteral("uinput: /dev/uinput is not writable for you")});
}

} // namespace
} // namespace pm
