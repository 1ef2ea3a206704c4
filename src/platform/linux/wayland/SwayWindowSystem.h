#pragma once

#include "platform/WindowSystem.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <memory>

class QLocalSocket;

namespace pm {

// The windows of sway through its IPC socket ($SWAYSOCK): one request and
// its answer at a time, on the thread that uses the object. Chosen over the
// foreign-toplevel protocol because sway ignores its minimise request and
// the protocol knows neither workspaces nor processes; the IPC has both,
// and answers synchronously as WindowSystem's callers expect. Minimising
// moves a window to the scratchpad, sway's place for windows out of sight.
class SwayWindowSystem final : public WindowSystem {
public:
    explicit SwayWindowSystem(QString socketPath);
    ~SwayWindowSystem() override;
    SwayWindowSystem(const SwayWindowSystem&) = delete;
    SwayWindowSystem& operator=(const SwayWindowSystem&) = delete;

    Status available() override;
    bool supports(const char* hint) override;
    Result<std::vector<ClientWindow>> clientWindows() override;
    Result<WindowId> activeWindow() override;
    Status activate(WindowId window) override;
    Status iconify(WindowId window) override;
    Status close(WindowId window) override;
    Result<bool> showingDesktop() override;
    Status setShowingDesktop(bool on) override;
    Result<int> currentDesktop() override;
    Result<int> desktopCount() override;
    Status setCurrentDesktop(int index) override;

private:
    Result<QJsonDocument> request(quint32 type, const QByteArray& payload = {});
    Status run(const QString& command);

    QString m_socketPath;
    std::unique_ptr<QLocalSocket> m_socket;
};

} // namespace pm
