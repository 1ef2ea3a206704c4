#pragma once

#include <QObject>

namespace pm {

// Watches whether another process records from an input device, so that
// listening can pause while, say, a call holds the microphone. The flag is
// published: a subscriber reads otherAppUsingMic() when it connects and then
// gets every change through otherAppUsingMicChanged.
//
// start() begins (or restarts) polling and measures at once; it ends any
// polling instead when automatic pausing is off. stop() ends polling and
// leaves the flag as it was. The flag changes only when a measurement differs
// from it. Main thread only.
class MicUseWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool otherAppUsingMic READ otherAppUsingMic NOTIFY otherAppUsingMicChanged)
public:
    using QObject::QObject;
    ~MicUseWatch() override = default;

    virtual bool otherAppUsingMic() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isPolling() const = 0;

signals:
    void otherAppUsingMicChanged(bool otherAppUsingMic);
};

} // namespace pm
