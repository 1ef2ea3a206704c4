#pragma once

#include "base/HotKey.h"
#include "base/Result.h"

#include <QObject>
#include <QString>

#include <optional>

namespace pm {

// One system-wide key combination: while it is set, pressing it anywhere on
// the desktop emits pressed(), once per press however long it is held.
class HotKeyGrabber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes `hotKey` in place of the current one; none releases it. Fails
    // naming why (then nothing stays set).
    virtual Status set(std::optional<HotKey> hotKey) = 0;
    virtual std::optional<HotKey> current() const = 0;
    // What holds the combination, in words for the settings ("Registered
    // with the X server"); empty while none is set.
    virtual QString registration() const = 0;

signals:
    void pressed();
};

} // namespace pm
