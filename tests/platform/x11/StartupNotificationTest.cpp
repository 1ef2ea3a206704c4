#include "platform/linux/x11/X11Connection.h"
#include "support/X11TestEnv.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace pm {
namespace {

// What a launcher watching the root window receives: the pieces of each
// startup-notification message, joined up to their closing NUL.
QList<QByteArray> startupMessages(Display* d, int timeoutMs)
{
    const Atom begin = XInternAtom(d, "_NET_STARTUP_INFO_BEGIN", x11::xlibFalse);
    const Atom more = XInternAtom(d, "_NET_STARTUP_INFO", x11::xlibFalse);
    QList<QByteArray> messages;
    QByteArray current;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!XPending(d)) {
            QThread::msleep(10);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != ClientMessage || (e.xclient.message_type != begin && e.xclient.message_type != more))
            continue;
        if (e.xclient.message_type == begin)
            current.clear();
        const QByteArray piece(e.xclient.data.b, 20);
        const qsizetype end = piece.indexOf('\0');
        current += piece.left(end < 0 ? piece.size() : end);
        if (end >= 0) {
            messages << current;
            current.clear();
        }
    }
    return messages;
}

// A start that hands over ends the launcher's startup itself; IDs with the
// characters the message format quotes arrive whole.
TEST(StartupNotification, AHandedOverStartTellsTheLauncherItIsOver)
{
    test::ensureApplication();
    ASSERT_TRUE(test::haveX11Desktop());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    XSync(d, x11::xlibFalse);

    x11::endStartupNotification("launcher-1234-host-parlomatic-0_TIME5678");
    x11::endStartupNotification(R"(odd "id" with \ and spaces, longer than one piece of twenty bytes)");
    x11::endStartupNotification({}); // no ID: nothing to end
    const QList<QByteArray> got = startupMessages(d, 1500);
    XCloseDisplay(d);

    ASSERT_EQ(got.size(), 2) << got.join(" | ").toStdString();
    EXPECT_EQ(got[0], R"(remove: ID="launcher-1234-host-parlomatic-0_TIME5678")");
    EXPECT_EQ(got[1], R"(remove: ID="odd \"id\" with \\ and spaces, longer than one piece of twenty bytes")");
}

} // namespace
} // namespace pm
