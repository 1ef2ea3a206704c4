#pragma once

#include "platform/FileLock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

namespace pm {

// One running program per data folder, so that two processes never write the
// same phrase file. The first to start holds a lock (the host's file lock,
// released when the process ends, never inherited by the programs it
// launches) and listens on a local socket next to it; a later start sends its request
// there, waits for the answer and steps aside. It also holds a lock in the
// data folder itself, so that a start from a session with another runtime
// folder (su, cron, ssh) is refused instead of running beside it.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary, // this process runs the program
        handedOver, // a running one took the request; this one should exit
        failed, // one runs but did not answer; see error()
    };

    static constexpr auto openSettingsRequest = "open-settings";
    // A start with --toggle-listening (a desktop's shortcut) mutes or unmutes.
    static constexpr auto toggleListeningRequest = "toggle-listening";

    // `folder` holds the lock and the socket; `key` names them; `dataFolder`,
    // when given, gets a lock of its own. The program's: defaultFolder(),
    // defaultKey() and Paths::productFolder().
    SingleInstance(FileLocker locker, QString folder, QString key, QString dataFolder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Becomes the primary instance, or hands `request` to the running one.
    // Blocks for at most a few seconds while a just-started primary comes up.
    Role claim(const QByteArray& request = openSettingsRequest);
    QString error() const { return m_error; }
    QString socketPath() const;

    // $XDG_RUNTIME_DIR, or `privateFallback()` when the session names none.
    static Result<QString> defaultFolder(const std::function<Result<QString>()>& privateFallback);
    // Derived from the product's data folder.
    static QString defaultKey();

signals:
    // A later start asked for something (on the primary, main thread).
    void requestReceived(const QByteArray& request);

private:
    bool takeLock();
    bool takeDataLock();
    bool listen();
    bool handOver(const QByteArray& request);
    void serveConnection();

    FileLocker m_locker;
    QString m_folder;
    QString m_key;
    QString m_dataFolder;
    QString m_error;
    std::shared_ptr<FileLock> m_lock;
    std::shared_ptr<FileLock> m_dataLock;
    QLocalServer* m_server = nullptr;
};

} // namespace pm
