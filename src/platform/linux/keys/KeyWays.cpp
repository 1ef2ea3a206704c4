/*
 * Picks how synthetic keys get to the focused window, trying the ways a session may offer in an
 * order that depends on its kind of display. choose() calls the probes one by one, stops at the
 * first that yields an injector and notes why the earlier ones did not. When none works it still
 * returns an injector, whose key calls fail with the reason, so callers need no null check. XTest
 * under XWayland comes last and is wrapped so that the focus is checked before a press.
 */
#include "platform/linux/keys/KeyWays.h"

namespace pm::keys {
namespace {

// The long m_why doubles as the error of the failing calls below, while m_brief is given out by
// unavailableBrief() alone.
class UnavailableKeyInjector final : public KeyInjector {
public:
    UnavailableKeyInjector(QString why, QString brief) : m_why(std::move(why)), m_brief(std::move(brief)) {}

    bool canPostEvents() override { return false; }
    QString unavailableReason() override { return m_why; }
    QString unavailableBrief() override { return m_brief; }
    QString way() override { return QStringLiteral("none"); }
    Result<int> codeForKeysym(const QString&) override { return Result<int>::failure(m_why); }
    Status checkCode(int) override { return failed(m_why); }
    Status press(int) override { return failed(m_why); }
    Status release(int) override { return failed(m_why); }
    Status flush() override { return failed(m_why); }

private:
    QString m_why;
    QString m_brief;
};

// Asks the probe about the focus before checkCode() and press(). The other calls go straight to
// the wrapped injector, which must therefore not be null.
class X11FocusedOnly final : public KeyInjector {
public:
    X11FocusedOnly(std::unique_ptr<KeyInjector> xtest, X11FocusProbe focused)
        : m_xtest(std::move(xtest))
        , m_focused(std::move(focused))
    {
    }

    bool canPostEvents() override { return m_xtest->canPostEvents(); }
    QString unavailableReason() override { return m_xtest->unavailableReason(); }
    QString unavailableBrief() override { return m_xtest->unavailableBrief(); }
    QString way() override
    {
        return QStringLiteral("XTest through XWayland, to X11 windows only (with /dev/uinput they would reach "
                              "every window: see the README)");
    }
    Result<int> codeForKeysym(const QString& name) override { return m_xtest->codeForKeysym(name); }

    Status checkCode(int evdevCode) override
    {
        if (Status s = reachesFocus(); !s)
            return s;
        return m_xtest->checkCode(evdevCode);
    }
    // Checked again at each press: a chord is never typed into XWayland
    // once a native window took the focus.
    Status press(int evdevCode) override
    {
        if (Status s = reachesFocus(); !s)
            return s;
        return m_xtest->press(evdevCode);
    }
    // No focus check here: a key pressed while an X11 window had the focus must still be released
    // after the focus moves, or it would stay down.
    Status release(int evdevCode) override { return m_xtest->release(evdevCode); }
    Status flush() override { return m_xtest->flush(); }
    Result<bool> isDown(int evdevCode) override { return m_xtest->isDown(evdevCode); }

private:
    Status reachesFocus()
    {
        // An unset probe counts the same as one that cannot tell: both give nullopt, and the key
        // is refused rather than sent on a guess.
        const std::optional<bool> x11 = m_focused ? m_focused() : std::nullopt;
        // Short: the display shows it; Settings → Permissions says the rest.
        if (!x11)
            return failed(QStringLiteral("Not typed: Parlomatic cannot tell whether the focused window is an X11 one, "
                                         "and keys reach only X11 windows here (see Settings → Permissions)"));
        if (!*x11)
            return failed(QStringLiteral("Not typed: the focused window is a Wayland one, and keys reach only X11 "
                                         "windows here (see Settings → Permissions)"));
        return succeeded();
    }

    std::unique_ptr<KeyInjector> m_xtest;
    X11FocusProbe m_focused;
};

// Runs one probe. An unset probe, or one that returns null, adds a line to notTaken, such as
// "uinput: not available" when it left no reason.
std::unique_ptr<KeyInjector> attempt(const Attempt& a, const QString& name, QStringList& notTaken)
{
    QString why;
    std::unique_ptr<KeyInjector> injector = a ? a(why) : nullptr;
    if (injector)
        return injector;
    notTaken << QStringLiteral("%1: %2").arg(name, why.isEmpty() ? QStringLiteral("not available") : why);
    return nullptr;
}

} // namespace

QString uinputAdvice()
{
    return QStringLiteral(
        "To let Parlomatic type on any desktop, give your user /dev/uinput: Parlomatic's package does that with its "
        "udev rule (log out and in once after installing it); after a source install, copy "
        "70-parlomatic-uinput.rules to /etc/udev/rules.d, run \"sudo udevadm control --reload\" and \"sudo udevadm "
        "trigger --name-match=uinput\" (\"sudo modprobe uinput\" first if /dev/uinput is missing), then start "
        "Parlomatic again.");
}

std::unique_ptr<KeyInjector> onlyWhileX11Focused(std::unique_ptr<KeyInjector> xtest, X11FocusProbe focused)
{
    return std::make_unique<X11FocusedOnly>(std::move(xtest), std::move(focused));
}

std::unique_ptr<KeyInjector> unavailable(QString why, QString brief)
{
    return std::make_unique<UnavailableKeyInjector>(std::move(why), std::move(brief));
}

Choice choose(const SessionProbes& probes)
{
    Choice choice;
    // Returns true once an injector is held, so the || chains below stop there and the less
    // preferred probes after it are not called.
    auto take = [&](const Attempt& a, const QString& name) {
        if (!choice.injector)
            choice.injector = attempt(a, name, choice.notTaken);
        return choice.injector != nullptr;
    };
    // With all three true, the X server is not taken for the one that holds the user's windows,
    // and the Wayland order further down applies. With waylandSession false, the same server gets
    // XTest first.
    const bool strayXServer = probes.xServer == XServer::own && probes.waylandCompositor && probes.waylandSession;
    if (probes.xServer == XServer::own && !strayXServer) {
        // Every window is an X11 one: XTest reaches the focused window.
        if (take(probes.xtest, QStringLiteral("XTest")) || take(probes.uinput, QStringLiteral("uinput")))
            return choice;
        choice.injector = unavailable(QStringLiteral("This X server cannot take synthetic keys (%1). %2")
                                          .arg(choice.notTaken.join(QStringLiteral("; ")), uinputAdvice()),
            QStringLiteral("The X server takes no keys"));
        return choice;
    }
    // Without a display there is no window to type into, so this returns before uinput is even
    // tried.
    if (!probes.waylandCompositor && probes.xServer == XServer::none) {
        choice.injector = unavailable(QStringLiteral("No X11 or Wayland display was found, so keys cannot be typed."),
            QStringLiteral("No display to type keys into"));
        return choice;
    }
    // uinput goes first because its keys enter at the kernel, below the compositor, and so reach
    // native Wayland and X11 windows alike.
    if (take(probes.uinput, QStringLiteral("uinput")))
        return choice;
    if (probes.waylandCompositor
        && (take(probes.virtualKeyboard, QStringLiteral("virtual keyboard"))
            || take(probes.kwinFakeInput, QStringLiteral("KWin's fake input"))
            || take(probes.portal, QStringLiteral("RemoteDesktop portal"))))
        return choice;
    // A separate X server set aside above is `own`, not `xwayland`, so it skips this step and ends
    // at unavailable(). The probe is called directly instead of through take(), because its
    // injector has to be wrapped before it goes into choice.
    if (probes.xServer == XServer::xwayland) {
        QString why;
        if (std::unique_ptr<KeyInjector> xtest = probes.xtest ? probes.xtest(why) : nullptr) {
            choice.injector = onlyWhileX11Focused(std::move(xtest), probes.x11WindowFocused);
            return choice;
        }
        choice.notTaken << QStringLiteral("XTest: %1").arg(why.isEmpty() ? QStringLiteral("not available") : why);
    }
    choice.injector = unavailable(QStringLiteral("Keys cannot reach your apps on this Wayland desktop: it offers no "
                                                 "virtual keyboard, no fake input and no RemoteDesktop portal, and "
                                                 "/dev/uinput cannot be used. %1")
                                      .arg(uinputAdvice()),
        QStringLiteral("No way to type keys here"));
    return choice;
}

} // namespace pm::keys
