/*
 * Turns dropped data and image files into screenshots, each kept as the decoded image plus a
 * freshly encoded JPEG. droppedItems only sorts a drop into files, pixels and refused links, and
 * opens none of the files; loadScreenshot takes a path and screenshotFromImage takes pixels. Both
 * of these end in compressImage, and a failure at any step gives no value.
 */
#include "feedback/Screenshots.h"

#include "feedback/FeedbackForm.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pm {

std::optional<QByteArray> compressImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QSizeF size = image.deviceIndependentSize();
    const double longest = std::max(size.width(), size.height());
    // A 2560 by 1600 image with a device pixel ratio of 2 measures 1280 by 800 here, so its scale
    // is 1 and the JPEG has 1280 by 800 pixels; at a ratio of 1 the scale is 0.5, with the same
    // result.
    const double scale = longest > 0 ? std::min(1.0, FeedbackForm::maxImageDimension / longest) : 1.0;
    const QSizeF target = size * scale;
    const QSize pixels(static_cast<int>(target.width()), static_cast<int>(target.height()));
    // Fractions are cut off above, so a very thin strip can end with a side of 0: 4000 by 2 scales
    // to 1280 by 0.64.
    if (pixels.isEmpty())
        return std::nullopt;

    // A fresh image: only pixels are drawn over, so no metadata comes along.
    QImage canvas(pixels, QImage::Format_RGB32);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The source rectangle counts real pixels, not logical ones, so the whole image is drawn
        // whatever its device pixel ratio.
        painter.drawImage(QRectF(QPointF(0, 0), target), image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(static_cast<int>(std::lround(FeedbackForm::jpegQuality * 100)));
    if (!writer.write(canvas))
        return std::nullopt;
    return jpeg;
}

std::optional<QImage> loadScreenshotFile(const QString& path)
{
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    if (extension != QLatin1String("png") && extension != QLatin1String("jpg") && extension != QLatin1String("jpeg"))
        return std::nullopt;
    // A pipe or a device named like an image would block or never end.
    if (!info.isFile())
        return std::nullopt;
    QImageReader reader(path);
    reader.setAllocationLimit(imageAllocationLimitMB);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::vector<DroppedItem> droppedItems(const QMimeData& data)
{
    std::vector<DroppedItem> items;
    QImage image;
    if (data.hasImage())
        image = qvariant_cast<QImage>(data.imageData());
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            const bool local = url.isLocalFile()
                && (url.host().isEmpty() || url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0);
            DroppedItem item;
            if (local) {
                item.kind = DroppedItem::Kind::localFile;
                QUrl here = url;
                // With a host left in, toLocalFile would give a network path, "//localhost/…", in
                // place of the plain one.
                here.setHost(QString());
                item.path = here.toLocalFile();
            }
            items.push_back(std::move(item));
        }
        // A picture dragged from a web page carries its address and its
        // pixels: the pixels are taken, the address is never fetched.
        const bool anyFile = std::any_of(
            items.begin(), items.end(), [](const DroppedItem& i) { return i.kind == DroppedItem::Kind::localFile; });
        // One local file is enough for the URL list to win: the pixels are then ignored, and
        // refused links stay in the list.
        if (anyFile || image.isNull())
            return items;
        items.clear();
    }
    if (!image.isNull())
        items.push_back({DroppedItem::Kind::image, QString(), image});
    return items;
}

std::optional<LoadedScreenshot> screenshotFromImage(const QImage& image)
{
    auto jpeg = compressImage(image);
    if (!jpeg)
        return std::nullopt;
    return LoadedScreenshot{image, std::move(*jpeg)};
}

std::optional<LoadedScreenshot> loadScreenshot(const QString& path)
{
    const auto image = loadScreenshotFile(path);
    if (!image)
        return std::nullopt;
    return screenshotFromImage(*image);
}

} // namespace pm
