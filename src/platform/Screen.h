#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <memory>

namespace pm {

// The screens as a whole. Calls make round trips to the display server and
// a grab copies the whole screen: call them off the main thread.
// Not thread-safe: one instance per thread.
class ScreenControl {
public:
    virtual ~ScreenControl() = default;
    // Every screen as one image, as the display shows it now.
    virtual Result<QImage> grabFullScreen() = 0;
    // Turns the displays off now (DPMS); input wakes them.
    virtual Status sleepDisplays() = 0;
};

std::unique_ptr<ScreenControl> makeScreenControl();

// The user's pictures folder (XDG_PICTURES_DIR, else ~/Pictures).
QString picturesFolder();
// Writes the image as "Screenshot <yyyy-MM-dd> at <HH.mm.ss>.png" in folder,
// made if missing, with " (2)" and so on when the name is taken. Returns the path.
Result<QString> saveScreenshotPng(const QImage& image, const QString& folder, const QDateTime& when);

} // namespace pm
