#pragma once

#include "base/Result.h"

#include <QImage>

namespace pm {

// Puts the image on the clipboard from any thread; the clipboard itself
// lives on the application's thread.
Status copyImageToClipboard(const QImage& image);

} // namespace pm
