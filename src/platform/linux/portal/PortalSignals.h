#pragma once

#include <QObject>
#include <QVariantMap>

#include <atomic>

namespace pm::portal {

// Takes a portal request's Response signal.
class RequestAnswer final : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    uint response = 2;
    QVariantMap results;

signals:
    void arrived();

public slots:
    void onResponse(uint code, const QVariantMap& values)
    {
        answered = true;
        response = code;
        results = values;
        emit arrived();
    }
};

// Notes that the desktop closed a session (Session.Closed), from any thread.
class SessionWatch final : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> closed{false};

public slots:
    void onClosed() { closed = true; }
};

} // namespace pm::portal
