#pragma once

#include "actions/RealCGEventPoster.h"
#include "platform/Keyboard.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <memory>

namespace pm::test {

// A client that prints every event its window gets, on the compositor of
// scripts/ci-services: wev natively, xev through XWayland. A new window
// takes the focus.
class EventClient {
public:
    // wev on the Wayland display.
    explicit EventClient(const QString& waylandDisplay) : EventClient(waylandDisplay, {}) {}
    // xev on the X display, else wev on the Wayland one.
    EventClient(const QString& waylandDisplay, const QString& xDisplay)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
        env.remove(QStringLiteral("DISPLAY"));
        if (!xDisplay.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), xDisplay);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Line-buffered, so each event is read as it comes.
        const QStringList program = xDisplay.isEmpty()
            ? QStringList{QStringLiteral("wev")}
            : QStringList{QStringLiteral("xev"), QStringLiteral("-event"), QStringLiteral("keyboard"),
                QStringLiteral("-event"), QStringLiteral("focus")};
        m_process.start(QStringLiteral("stdbuf"), QStringList{QStringLiteral("-oL")} + program);
    }
    ~EventClient()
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
    // wev's window was activated: it has the focus.
    bool waitForActivation()
    {
        return waitFor(QRegularExpression(QStringLiteral("xdg_toplevel\\] configure: .*\\n.*activated")));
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
inline QRegularExpression key(int code, bool pressed)
{
    return QRegularExpression(
        QStringLiteral(R"(wl_keyboard\] key: .*key: %1; state: %2)").arg(code + 8).arg(pressed ? 1 : 0));
}

// Ctrl+Shift+T and then Super+L, posted as the runner posts them through
// `injector` (the way the chooser took), reach the focused `client` in
// order, with the modifiers held while T is pressed and none after.
inline void expectShortcutsArrive(std::unique_ptr<KeyInjector> injector, EventClient& client)
{
    RealCGEventPoster poster(std::move(injector));
    ASSERT_TRUE(poster.isTrusted());
    const ActionResult typed = poster.post(17 /* T */, ModifierSet{ModifierSet::control(), ModifierSet::shift()});
    ASSERT_TRUE(typed.isSuccess());
    // The last of it: Ctrl's release and the modifiers that follow it.
    ASSERT_TRUE(client.waitFor(
        QRegularExpression(key(KEY_LEFTCTRL, false).pattern() + QStringLiteral("(.|\\n)*depressed: 00000000"))))
        << client.seenSinceSkip().toStdString();
    const QString events = client.seenSinceSkip();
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
    client.skipSeen();
    ASSERT_TRUE(poster.postChord(QStringLiteral("Super+L")).isSuccess());
    EXPECT_TRUE(client.waitFor(key(KEY_LEFTMETA, false))) << client.seenSinceSkip().toStdString();
    EXPECT_TRUE(key(KEY_L, true).match(client.seenSinceSkip()).hasMatch()) << client.seenSinceSkip().toStdString();
}

} // namespace pm::test
