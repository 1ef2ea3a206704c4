#pragma once

#include "platform/WindowSystem.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace pm::test {

// The X display with an EWMH window manager that scripts/ci-services starts.
// Its absence fails the test: CI always has it.
testing::AssertionResult haveX11Desktop();

// A QCoreApplication for the tests that need one (queued calls, QProcess).
void ensureApplication();

// Polls until the condition holds; the window manager answers requests
// asynchronously. Returns the condition's last answer.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Test windows in processes of their own (pm_test_window), ended with the
// object.
class TestWindows {
public:
    ~TestWindows();
    // Starts one client with `count` windows of this WM_CLASS and waits
    // until the window manager lists all of them. Returns their IDs (empty
    // when they did not come up).
    std::vector<WindowId> open(const QString& className, int count = 1, const QStringList& extra = {});
    qint64 pidOf(const QString& className) const;
    void endAll();

private:
    struct Client {
        QString className;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Client> m_clients;
};

// Shortcuts on the session's window list.
std::vector<ClientWindow> windowsOf(WindowSystem& ws, const QString& className);
bool isHidden(WindowSystem& ws, WindowId id);
bool exists(WindowSystem& ws, WindowId id);

} // namespace pm::test
