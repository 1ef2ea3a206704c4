#pragma once

#include <QObject>

class QSocketNotifier;

namespace pm {

// Ends the event loop when the session asks the program to stop (SIGTERM at
// logout, SIGINT, SIGHUP), so that the program leaves as Quit does: the
// local socket removed, the windows closed. The signal handler only writes a
// byte to a pipe; the main thread reads it.
class QuitOnTermination final : public QObject {
    Q_OBJECT
public:
    explicit QuitOnTermination(QObject* parent = nullptr);
    ~QuitOnTermination() override;
    QuitOnTermination(const QuitOnTermination&) = delete;
    QuitOnTermination& operator=(const QuitOnTermination&) = delete;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace pm
