#include "actions/RealCGEventPoster.h"
#include "platform/linux/keys/KeyWays.h"
#include "platform/linux/uinput/UInputKeyInjector.h"
#include "platform/linux/wayland/WaylandKeyboard.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm {
namespace {

// wev, a native Wayland client that prints every event its window gets, on
// the compositor of scripts/ci-services; its window has the focus.
class NativeClient {
public:
    explicit NativeClient(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
        env.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Line-buffered, so each event is read as it comes.
        m_process.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("wev")});
    }
    ~NativeClient()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    // Waits until a line matches; false after `ms`.
    bool waitFor(const QRegularExpression& line, int ms = 10'000)
    {
        QDeadlineTimer deadline(ms);
        while (true) {
            m_output += QString::fromUtf8(m_process.readAll());
            if (line.match(m_output.mid(m_searched)).hasMatch())
                return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
    }
    // What follows from here on is searched for; the rest is kept for messages.
    void skipSeen() { m_searched = m_output.size(); }
    QString output() const { return m_output; }
    QString seenSinceSkip() const { return m_output.mid(m_searched); }

private:
    QProcess m_process;
    QString m_output;
    qsizetype m_searched = 0;
};

// wev prints the XKB keycode, the evdev code + 8.
QRegularExpression key(int code, bool pressed)
{
    return QRegularExpression(
        QStringLiteral(R"(wl_keyboard\] key: .*key: %1; state: %2)").arg(code + 8).arg(pressed ? 1 : 0));
}

class WaylandKeys : public testing::Test {
protected:
    void SetUp() override
    {
        m_display = qEnvironmentVariable("PARLOMATIC_CI_WAYLAND_DISPLAY");
        if (m_display.isEmpty() || qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            FAIL() << "no headless compositor: run under PARLOMATIC_CI_WAYLAND=1 eval \"$(scripts/ci-services start)\"";
        if (QStandardPaths::findExecutable(QStringLiteral("wev")).isEmpty())
            FAIL() << "wev is missing (run scripts/install-deps)";
        m_client = std::make_unique<NativeClient>(m_display);
        ASSERT_TRUE(
            m_client->waitFor(QRegularExpression(QStringLiteral("xdg_toplevel\\] configure: .*\\n.*activated"))))
            << "wev's window never became active:\n"
            << m_client->output().toStdString();
    }

    // The way the program takes on this compositor: uinput cannot be had
    // (the node is a stand-in that does not exist), so the virtual keyboard.
    keys::Choice choose()
    {
        keys::SessionProbes probes;
        probes.xServer = keys::XServer::none;
        probes.waylandCompositor = wayland::compositorAnswers(m_display);
        probes.uinput
            = [](QString& why) { return uinput::openKeyInjector(QStringLiteral("/nonexistent/uinput"), why); };
        const QString display = m_display;
        probes.virtualKeyboard = [display](QString& why) { return wayland::openVirtualKeyboard(why, display); };
        return keys::choose(probes);
    }

    QString m_display;
    std::unique_ptr<NativeClient> m_client;
};

TEST_F(WaylandKeys, AShortcutReachesTheFocusedNativeWindowWithItsModifiers)
{
    keys::Choice choice = choose();
    ASSERT_TRUE(choice.injector->canPostEvents()) << choice.injector->unavailableReason().toStdString();
    EXPECT_EQ(choice.injector->way(), QLatin1String("the compositor's virtual keyboard (Wayland)"));
    // A seat with no keyboard gains one with ours; the window is entered then.
    ASSERT_TRUE(m_client->waitFor(QRegularExpression(QStringLiteral("wl_keyboard\\] enter"))))
        << m_client->output().toStdString();
    m_client->skipSeen();

    RealCGEventPoster poster(std::move(choice.injector));
    ASSERT_TRUE(poster.isTrusted());
    const ActionResult typed = poster.post(17 /* T */, ModifierSet{ModifierSet::control(), ModifierSet::shift()});
    ASSERT_TRUE(typed.isSuccess());
    ASSERT_TRUE(m_client->waitFor(key(KEY_LEFTSHIFT, false))) << m_client->seenSinceSkip().toStdString();
    const QString events = m_client->seenSinceSkip();
    // In order: Ctrl, Shift, T down; T, Shift, Ctrl up.
    const int order[][2]
        = {{KEY_LEFTCTRL, 1}, {KEY_LEFTSHIFT, 1}, {KEY_T, 1}, {KEY_T, 0}, {KEY_LEFTSHIFT, 0}, {KEY_LEFTCTRL, 0}};
    qsizetype at = 0;
    for (const auto& [code, pressed] : order) {
        const QRegularExpressionMatch m = key(code, pressed).match(events, at);
        ASSERT_TRUE(m.hasMatch()) << "key " << code << " state " << pressed << " missing in order:\n"
                                  << events.toStdString();
        at = m.capturedEnd();
    }
    // The window saw the modifiers held: T arrived as a capital, with
    // Control and Shift depressed; afterwards none is.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(key: %1; state: 1.*\n.*sym: T )").arg(KEY_T + 8)).match(events).hasMatch())
        << events.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(depressed: [0-9a-f]+: Shift Control)")).match(events).hasMatch())
        << events.toStdString();
    const qsizetype last = events.lastIndexOf(QLatin1String("depressed:"));
    ASSERT_GE(last, 0);
    EXPECT_TRUE(events.mid(last).startsWith(QLatin1String("depressed: 00000000"))) << events.mid(last).toStdString();

    // A desktop chord by its keysyms goes the same way.
    m_client->skipSeen();
    ASSERT_TRUE(poster.postChord(QStringLiteral("Super+L")).isSuccess());
    EXPECT_TRUE(m_client->waitFor(key(KEY_LEFTMETA, false))) << m_client->seenSinceSkip().toStdString();
    EXPECT_TRUE(key(KEY_L, true).match(m_client->seenSinceSkip()).hasMatch())
        << m_client->seenSinceSkip().toStdString();
}

TEST_F(WaylandKeys, AKeyTheLayoutLacksIsRefusedBeforeAnythingIsPressed)
{
    keys::Choice choice = choose();
    ASSERT_TRUE(choice.injector->canPostEvents());
    ASSERT_TRUE(m_client->waitFor(QRegularExpression(QStringLiteral("wl_keyboard\\] enter"))));
    m_client->skipSeen();
    RealCGEventPoster poster(std::move(choice.injector));
    EXPECT_FALSE(poster.postChord(QStringLiteral("Ctrl+NoSuchKey")).isSuccess());
    // A later chord still arrives, and nothing came before it.
    ASSERT_TRUE(poster.postChord(QStringLiteral("Escape")).isSuccess());
    ASSERT_TRUE(m_client->waitFor(key(KEY_ESC, false))) << m_client->seenSinceSkip().toStdString();
    EXPECT_FALSE(key(KEY_LEFTCTRL, true).match(m_client->seenSinceSkip()).hasMatch())
        << m_client->seenSinceSkip().toStdString();
}

TEST(WaylandDisplay, NoCompositorAnswersOnASocketThatIsNotThere)
{
    EXPECT_FALSE(wayland::compositorAnswers(QStringLiteral("/nonexistent/wayland-9")));
    QString why;
    EXPECT_EQ(wayland::openVirtualKeyboard(why, QStringLiteral("/nonexistent/wayland-9")), nullptr);
    EXPECT_TRUE(why.contains(QLatin1String("no Wayland compositor"))) << why.toStdString();
}

} // namespace
} // namespace pm
