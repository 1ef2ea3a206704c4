/*
 * Starts window clients as child processes and watches them through the window manager's own list,
 * so tests see the desktop's state and not what a client claims. The lookups fetch that list
 * afresh on each call, which lets them serve as conditions to poll. The started processes stay in
 * m_clients, where they can be found by class name, until endAll or the destructor kills them.
 */
#include "support/X11TestEnv.h"

#include <QCoreApplication>

#include <algorithm>

namespace pm::test {

testing::AssertionResult haveX11Desktop()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return testing::AssertionFailure() << "DISPLAY is not set: start the test desktop with scripts/ci-services";
    auto ws = makeWindowSystem();
    if (Status s = ws->available(); !s)
        return testing::AssertionFailure()
            << s.error().toStdString() << " (start the test desktop with scripts/ci-services)";
    return testing::AssertionSuccess();
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so both must live as long as the static
    // app.
    static int argc = 1;
    static char name[] = "pm-actions-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Asked before the deadline is checked, so even a zero timeout gets one answer.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TestWindows::~TestWindows() { endAll(); }

std::vector<WindowId> TestWindows::open(const QString& className, int count, const QStringList& extra)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(PM_TEST_WINDOW),
        QStringList{QStringLiteral("--class"), className, QStringLiteral("--title"), className,
            QStringLiteral("--windows"), QString::number(count)}
            + extra);
    if (!process->waitForStarted(5000))
        return {};
    m_clients.push_back({className, std::move(process)});
    auto ws = makeWindowSystem();
    std::vector<WindowId> ids;
    // Every listed window of this class counts, whoever opened it: with one already up, asking for
    // 1 more finds 2 and times out.
    waitUntil([&] {
        ids.clear();
        for (const ClientWindow& w : windowsOf(*ws, className))
            ids.push_back(w.id);
        return int(ids.size()) == count;
    });
    // After a timeout the client still runs and stays in m_clients until endAll.
    return int(ids.size()) == count ? ids : std::vector<WindowId>{};
}

qint64 TestWindows::pidOf(const QString& className) const
{
    // With several clients of one class, the earliest started wins.
    for (const Client& c : m_clients)
        if (c.className == className)
            return c.process->processId();
    return 0;
}

void TestWindows::endAll()
{
    for (Client& c : m_clients) {
        if (c.process->state() != QProcess::NotRunning) {
            // The wait reaps the killed process, for up to 3 seconds, before clear() destroys its
            // QProcess.
            c.process->kill();
            c.process->waitForFinished(3000);
        }
    }
    m_clients.clear();
}

std::vector<ClientWindow> windowsOf(WindowSystem& ws, const QString& className)
{
    std::vector<ClientWindow> out;
    if (auto list = ws.clientWindows())
        for (const ClientWindow& w : *list)
            if (w.className == className)
                out.push_back(w);
    return out;
}

bool isHidden(WindowSystem& ws, WindowId id)
{
    if (auto list = ws.clientWindows())
        for (const ClientWindow& w : *list)
            if (w.id == id)
                return w.hidden;
    // A window that is gone or a failed listing also gives false, so false alone doesn't prove the
    // window is showing.
    return false;
}

bool exists(WindowSystem& ws, WindowId id)
{
    auto list = ws.clientWindows();
    return list && std::any_of(list->begin(), list->end(), [id](const ClientWindow& w) { return w.id == id; });
}

} // namespace pm::test
