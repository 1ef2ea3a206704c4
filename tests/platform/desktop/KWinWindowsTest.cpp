/*
 * Checks the window system and the window commands against a scripted KWin on a private bus, so no
 * compositor is needed. The fixture starts the bus, puts the fake on a thread of its own and fills
 * it with three windows. A test then makes calls from the main thread, and reads or changes the
 * fake's script variables (clients, active, workspace) through js and eval, which run on the
 * fake's thread and wait for the answer. Both the version 5 and the version 6 scripting interfaces
 * are covered, as are a script that throws and a KWin that is gone.
 */
#include "FakeKWin.h"
#include "PrivateBus.h"
#include "actions/WindowSystemCommands.h"
#include "platform/linux/desktop/KWinWindowSystem.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::FakeKWin;

// The fake on its own thread, so that it answers while the window system
// waits on this one.
class KWinThread {
public:
    explicit KWinThread(const QString& address, int version = 5)
    {
        // The thread has to be started before the first call to on(), which would otherwise wait
        // forever for an event loop that is not there. m_home moves over next, so that what is
        // invoked on it runs there, and the fake is built on the thread that will serve it.
        m_thread.start();
        m_home.moveToThread(&m_thread);
        on([&] { kwin = std::make_unique<FakeKWin>(address, version); });
    }
    ~KWinThread()
    {
        // The fake is destroyed on the thread that made it, while that thread's event loop still
        // runs; after quit() this call would never return. wait() is needed because destroying a
        // running QThread aborts the program.
        on([&] { kwin.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    // Runs f on the fake's thread and returns once it is done, so f may capture the caller's
    // locals by reference. Calling it from the fake's own thread would deadlock.
    template <typename F>
    void on(F f)
    {
        QMetaObject::invokeMethod(&m_home, f, Qt::BlockingQueuedConnection);
    }
    QJSValue eval(const QString& code)
    {
        QJSValue out;
        on([&] { out = kwin->eval(code); });
        return out;
    }
    std::unique_ptr<FakeKWin> kwin;

private:
    QThread m_thread;
    QObject m_home;
};

class KWinWindows : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.failure().toStdString();
        serve(5);
    }
    // A KWin of `version` with, bottom to top: a terminal on desktop 2, an
    // editor, a browser in front.
    void serve(int version)
    {
        // make_unique runs before the assignment drops the old object, so without this reset two
        // fakes would be on the bus at once.
        served.reset();
        served = std::make_unique<KWinThread>(bus.address(), version);
        // The arguments after the first come back as process id, class, title and desktop, the
        // last counted from 1. The order of the pushes matters: tests use clients[2] for the
        // browser, which is also the active window.
        served->eval(QStringLiteral("clients.push(client('t', 30, 'Konsole', 'shell', 2));"
                                    "clients.push(client('e', 20, 'Kate', 'notes', 1));"
                                    "clients.push(client('b', 10, 'firefox', 'news', 1));"
                                    "active = clients[2];"));
    }
    // Gives the result as text, so a boolean compares as "true" and a number as "2".
    QString js(const QString& code) { return served->eval(code).toString(); }

    // Declared before the fake so that it is destroyed after it: the fake leaves while its bus
    // still runs.
    test::PrivateBus bus;
    std::unique_ptr<KWinThread> served;
};

TEST_F(KWinWindows, ListsTheWindowsInStackingOrderWithTheirDesktopsAndTheActiveOne)
{
    KWinWindowSystem windows(bus.address());
    ASSERT_TRUE(windows.available());
    const auto list = windows.clientWindows();
    ASSERT_TRUE(list) << list.error().toStdString();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].className, QStringLiteral("Konsole"));
    // The class keeps its capital, the instance name is in lower case.
    EXPECT_EQ((*list)[0].instanceName, QStringLiteral("konsole"));
    EXPECT_EQ((*list)[0].pid, 30);
    EXPECT_EQ((*list)[0].desktop, 1) << "KWin counts desktops from 1, EWMH from 0";
    EXPECT_EQ((*list)[2].title, QStringLiteral("news"));
    EXPECT_TRUE((*list)[2].ordinary);
    EXPECT_EQ(windows.activeWindow().value(), (*list)[2].id);
    EXPECT_EQ(windows.currentDesktop().value(), 0);
    EXPECT_EQ(windows.desktopCount().value(), 2);
    // This is a second listing. An id taken from one list is used in later calls, so it must still
    // mean the same window.
    EXPECT_EQ(windows.clientWindows()->at(0).id, (*list)[0].id) << "ids stay the same";

    // Every script was loaded from a file, run where KWin 5 puts it, and unloaded (the unloading is not waited for).
    const auto unloadedAll = [&] {
        // Compares loads with unloads, and is polled because the last unload may still be under
        // way. With no scripts at all it would hold as 0 == 0; the check for a run call below
        // rules that out.
        const QStringList calls = served->kwin->calls();
        return calls.filter(QStringLiteral("/Scripting loadScript")).size()
            == calls.filter(QStringLiteral("unloaded")).size();
    };
    EXPECT_TRUE(QTest::qWaitFor(unloadedAll, 5'000)) << served->kwin->calls().join('\n').toStdString();
    const QStringList calls = served->kwin->calls();
    EXPECT_TRUE(calls.filter(QStringLiteral("script error")).isEmpty()) << calls.join('\n').toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("/1 run")));
}

// The commands as the runner carries them out, on KWin's windows.
TEST_F(KWinWindows, MinimiseRestoreCloseAndDesktopsThroughTheCommands)
{
    KWinWindowSystem windows(bus.address());
    // 999 is none of the windows' process ids (30, 20 and 10), so no window counts as the
    // program's own.
    WindowSystemCommands commands(windows, /*ownPid=*/999);

    ASSERT_EQ(commands.perform(WindowAction::minimizeFrontWindow).result, ActionResult::success());
    EXPECT_EQ(js(QStringLiteral("clients[2].minimized")), QStringLiteral("true"));
    ASSERT_EQ(commands.perform(WindowAction::unminimizeLast).result, ActionResult::success());
    // Restoring also makes the window active again, hence the caption beside the flag.
    EXPECT_EQ(js(QStringLiteral("clients[2].minimized + ' ' + active.caption")), QStringLiteral("false news"));

    // The terminal is minimised as well, though it is on the other desktop: hiding is not limited
    // to the current one.
    ASSERT_EQ(commands.perform(WindowAction::hideOthers).result, ActionResult::success());
    EXPECT_EQ(js(QStringLiteral("clients.map(function (c) { return c.minimized; }).join()")),
        QStringLiteral("true,true,false"));
    ASSERT_EQ(commands.perform(WindowAction::showAll).result, ActionResult::success());
    EXPECT_EQ(js(QStringLiteral("clients.map(function (c) { return c.minimized; }).join() + ' ' + active.caption")),
        QStringLiteral("false,false,false news"))
        << "the front application stays in front";

    ASSERT_EQ(commands.perform(WindowAction::nextDesktop).result, ActionResult::success());
    // The script counts from 1, so "2" is the second and last desktop.
    EXPECT_EQ(js(QStringLiteral("workspace.currentDesktop")), QStringLiteral("2"));
    ASSERT_EQ(commands.perform(WindowAction::nextDesktop).result, ActionResult::success());
    EXPECT_EQ(js(QStringLiteral("workspace.currentDesktop")), QStringLiteral("2")) << "at the end it stays";

    ASSERT_EQ(commands.perform(WindowAction::showDesktop).result, ActionResult::success());
    EXPECT_TRUE(served->kwin->showingDesktop());
    ASSERT_EQ(commands.perform(WindowAction::showDesktop).result, ActionResult::success());
    EXPECT_FALSE(served->kwin->showingDesktop()) << "a second Show Desktop brings the windows back";

    // The fake only marks the window as closed and keeps it active, which is why it can still be
    // asked.
    ASSERT_EQ(commands.perform(WindowAction::closeFrontWindow).result, ActionResult::success());
    EXPECT_EQ(js(QStringLiteral("active.closed")), QStringLiteral("true"));
}

// Plasma 6 renamed the scripts' words and made desktops objects; the same
// calls work there, run where KWin 6 puts a loaded script.
TEST_F(KWinWindows, OnKWin6TheSameWindowsAndCommandsWork)
{
    // Replaces the version 5 fake from SetUp, before the window system is made, so that it meets
    // only version 6.
    serve(6);
    KWinWindowSystem windows(bus.address());
    WindowSystemCommands commands(windows, /*ownPid=*/999);
    const auto list = windows.clientWindows();
    ASSERT_TRUE(list) << list.error().toStdString();
    ASSERT_EQ(list->size(), 3u);
    // Desktop objects still become indexes from 0: the terminal, made with 2, gives 1, and the
    // editor, made with 1, gives 0.
    EXPECT_EQ((*list)[0].desktop, 1);
    EXPECT_EQ((*list)[1].desktop, 0);
    EXPECT_EQ(windows.activeWindow().value(), (*list)[2].id);
    EXPECT_EQ(windows.currentDesktop().value(), 0);
    EXPECT_EQ(windows.desktopCount().value(), 2);

    ASSERT_EQ(commands.perform(WindowAction::minimizeFrontWindow).result, ActionResult::success());
    EXPECT_EQ(js(QStringLiteral("clients[2].minimized")), QStringLiteral("true"));
    ASSERT_EQ(commands.perform(WindowAction::unminimizeLast).result, ActionResult::success());
    EXPECT_EQ(js(QStringLiteral("clients[2].minimized + ' ' + active.caption")), QStringLiteral("false news"));
    ASSERT_EQ(commands.perform(WindowAction::nextDesktop).result, ActionResult::success());
    // The current desktop is an object here, so it is compared by its id; the second desktop is
    // index 1 on the C++ side.
    EXPECT_EQ(js(QStringLiteral("workspace.currentDesktop.id")), QStringLiteral("d-two"));
    EXPECT_EQ(windows.currentDesktop().value(), 1);

    const QStringList calls = served->kwin->calls();
    // The version 5 test expects the run call at "/1" instead; this path shows that the version 6
    // one was used.
    EXPECT_TRUE(calls.contains(QStringLiteral("/Scripting/Script1 run"))) << calls.join('\n').toStdString();
    EXPECT_TRUE(calls.filter(QStringLiteral("script error")).isEmpty()) << calls.join('\n').toStdString();
}

TEST_F(KWinWindows, AFailingScriptOrNoKWinFailsSayingSo)
{
    {
        KWinWindowSystem windows(bus.address(), std::chrono::milliseconds(500));
        // Breaks both ways of listing windows, the clientList call and the stackingOrder property.
        // The property needs a getter, because it is read rather than called and the error has to
        // come from the reading.
        served->eval(QStringLiteral("workspace.clientList = function () { throw new Error('broken'); };"
                                    "Object.defineProperty(workspace, 'stackingOrder', {get: function () { "
                                    "throw new Error('broken'); }});"));
        const auto list = windows.clientWindows();
        ASSERT_FALSE(list);
        EXPECT_TRUE(list.error().startsWith(QStringLiteral("KWin's script failed: Error: broken")))
            << list.error().toStdString();
    }
    // Only the fake goes; the bus daemon keeps running, so the failure comes from a service that
    // is absent and not from a lost bus. served is null from here on, so js and eval can no longer
    // be used.
    served.reset();
    KWinWindowSystem windows(bus.address(), std::chrono::milliseconds(500));
    const Status s = windows.available();
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().startsWith(QStringLiteral("KWin's scripting does not answer"))) << s.error().toStdString();
}

} // namespace
} // namespace pm
