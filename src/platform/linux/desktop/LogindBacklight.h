#pragma once

#include "platform/Brightness.h"

#include <QString>

#include <functional>

namespace pm {

// The kernel's backlight devices under a sysfs folder. The level is read
// from the device's files; it is written through logind, which lets the
// session's user set it without root rights.
class LogindBacklight final : public BrightnessControl {
public:
    // Writes `raw` to the named device of the "backlight" subsystem.
    using Writer = std::function<Status(const QString& device, int raw)>;

    LogindBacklight(); // /sys/class/backlight, written with logind's Session.SetBrightness
    LogindBacklight(QString sysfsFolder, Writer writer);

    Result<BrightnessLevel> level() override;
    Status setLevel(int raw) override;

    // The device a level is read from and written to: firmware before
    // platform before raw interfaces, as logind and the desktops choose.
    Result<QString> device() const;

    static Status writeThroughLogind(const QString& device, int raw);

private:
    QString m_folder;
    Writer m_writer;
};

} // namespace pm
