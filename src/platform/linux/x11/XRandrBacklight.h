#pragma once

#include "platform/Brightness.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace pm::x11 {

// One output's backlight property as the display server holds it: a value in
// lowest .. highest, which need not start at 0.
struct BacklightOutput {
    QString name;
    long value = 0;
    long lowest = 0;
    long highest = 0;
    unsigned long outputId = 0; // the RandR output and property atom, for writing
    unsigned long propertyAtom = 0;
};

// The outputs whose driver offers a "Backlight" (or older "BACKLIGHT")
// property, the primary output first.
class BacklightProperties {
public:
    virtual ~BacklightProperties() = default;
    // Fails when the server cannot be asked; an empty list when no output has one.
    virtual Result<std::vector<BacklightOutput>> read() = 0;
    virtual Status write(const BacklightOutput& output, long value) = 0;
};

// Brightness through the display driver's backlight property, for panels the
// kernel shows no backlight device for. The level is the primary output's,
// counted from 0; a new level is set on every output that has the property,
// in proportion to each one's range.
class XRandrBrightness final : public BrightnessControl {
public:
    explicit XRandrBrightness(std::unique_ptr<BacklightProperties> properties);

    Result<BrightnessLevel> level() override;
    Status setLevel(int raw) override;

private:
    Result<std::vector<BacklightOutput>> usableOutputs();

    std::mutex m_mutex; // one display connection, used by one caller at a time
    std::unique_ptr<BacklightProperties> m_properties;
};

// The properties on $DISPLAY, through a connection of its own.
std::unique_ptr<BacklightProperties> makeXRandrBacklightProperties();

} // namespace pm::x11
