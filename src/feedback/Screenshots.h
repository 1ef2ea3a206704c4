#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QMimeData;

namespace pm {

// Decoding stops at this many megabytes for one image, so a small file that
// claims a huge size cannot take the memory.
inline constexpr int imageAllocationLimitMB = 256;

// Scales the image so that its longer side is at most 1280 (never enlarged),
// in logical size (pixels over the device pixel ratio), draws it into a new
// image on white, since JPEG has no transparency, and encodes that at
// quality 70. Nothing of the source but its pixels reaches the JPEG: no
// EXIF, colour profile or text. None for an empty image.
std::optional<QByteArray> compressImage(const QImage& image);

// A screenshot file: a regular local file named .png, .jpg or .jpeg (any
// case), decoded within the allocation limit, turned upright by its EXIF
// orientation. None otherwise.
std::optional<QImage> loadScreenshotFile(const QString& path);

// One dropped thing, in the order the drop gave them.
struct DroppedItem {
    enum class Kind {
        localFile, // a file of this machine: `path`
        image, // an image given as data by another program: `image`
        refused, // a link to anything else; never fetched
    };
    Kind kind = Kind::refused;
    QString path;
    QImage image;
};
std::vector<DroppedItem> droppedItems(const QMimeData& data);

// A loaded screenshot, ready to be appended.
struct LoadedScreenshot {
    QImage preview;
    QByteArray jpegData;
};
std::optional<LoadedScreenshot> loadScreenshot(const QString& path);
std::optional<LoadedScreenshot> screenshotFromImage(const QImage& image);

} // namespace pm
