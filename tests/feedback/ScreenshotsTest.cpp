/*
 * Follows images on their way into a report: which files and dropped items are taken, how far a
 * picture is scaled down, and what the resulting JPEG still carries. Most tests write files to a
 * temporary folder, load them, and then decode the JPEG with decoded() or walk its segments with
 * jpegMarkers(). withExif() plants metadata in a JPEG so that the walk over the output can show it
 * gone. The memory test depends on its order of steps, because the peak it measures never falls.
 */
#include "feedback/CraftedPng.h"
#include "feedback/Screenshots.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace pm {
namespace {

QImage decoded(const QByteArray& jpeg)
{
    // The result of loading is not checked: bytes that do not decode leave the image null, and the
    // size comparisons in the tests then fail.
    QImage image;
    image.loadFromData(jpeg, "JPEG");
    return image;
}

// The JPEG's segments up to the image data, by marker.
QList<int> jpegMarkers(const QByteArray& jpeg)
{
    QList<int> markers;
    // Skips the two-byte start marker. Each segment is then FF, a marker byte and a big-endian
    // length that counts itself but not the marker: for FF E1 00 10 the length is 16 and the next
    // segment starts 18 bytes on.
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && static_cast<uchar>(jpeg[i]) == 0xFF) {
        const int marker = static_cast<uchar>(jpeg[i + 1]);
        markers << marker;
        // Compressed data follows this marker without segment lengths, so the walk cannot go on
        // past it.
        if (marker == 0xDA)
            break;
        // char may be signed; without the casts a length byte of 0x80 or more would count as
        // negative and send the walk astray.
        const int length = (static_cast<uchar>(jpeg[i + 2]) << 8) | static_cast<uchar>(jpeg[i + 3]);
        i += 2 + length;
    }
    return markers;
}

TEST(Screenshots, ScaledSoTheLongerSideIsAtMost1280)
{
    struct Case {
        QSize source;
        double devicePixelRatio;
        QSize stored; // empty: nothing
    };
    // A 1000 x 3000 image is scaled by 1280 / 3000 to 426.67 x 1280 and stored 426 wide, so the
    // fraction is cut, not rounded. Images at or under the limit keep their size and are not
    // enlarged.
    const Case cases[] = {
        {{2560, 1600}, 1, {1280, 800}},
        {{800, 600}, 1, {800, 600}},
        {{1000, 3000}, 1, {426, 1280}},
        {{1280, 1280}, 1, {1280, 1280}},
        {{2880, 1800}, 2, {1280, 800}}, // 1440 x 900 logical
        {{1, 5000}, 1, {}}, // 0.256 wide: no pixel left
        {{0, 0}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source.width()) + "x" + std::to_string(c.source.height()));
        QImage image(c.source, QImage::Format_RGB32);
        // The 0 x 0 row makes a null image. It skips the fill but still goes to compressImage,
        // which must return nothing for it.
        if (!image.isNull()) {
            image.fill(QColor(40, 120, 200));
            image.setDevicePixelRatio(c.devicePixelRatio);
        }
        const auto jpeg = compressImage(image);
        if (c.stored.isEmpty()) {
            EXPECT_FALSE(jpeg);
            continue;
        }
        ASSERT_TRUE(jpeg);
        const QImage out = decoded(*jpeg);
        EXPECT_EQ(out.size(), c.stored);
        // JPEG is lossy, hence the margin of 8. Blue is 200 and red 40 in the source, so swapped
        // channels would show as well.
        EXPECT_NEAR(out.pixelColor(out.width() / 2, out.height() / 2).blue(), 200, 8);
    }
}

TEST(Screenshots, TransparencyBecomesWhiteNotBlack)
{
    QImage png(200, 100, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha. If the alpha were merely dropped, both halves
    // would come out black and the text would be lost.
    png.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&png);
        p.fillRect(QRect(0, 0, 100, 100), Qt::black); // black text on nothing, say
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.PNG"));
    ASSERT_TRUE(png.save(path, "PNG"));
    const auto shot = loadScreenshot(path);
    ASSERT_TRUE(shot) << "a capitalised extension is accepted";
    EXPECT_TRUE(shot->preview.hasAlphaChannel()) << "the thumbnail shows the image as loaded";
    const QImage out = decoded(shot->jpegData);
    ASSERT_EQ(out.size(), QSize(200, 100));
    // The two points lie in the middle of each half, away from the edge at x = 100, where JPEG
    // smears the colours.
    EXPECT_LT(out.pixelColor(50, 50).lightness(), 20);
    EXPECT_GT(out.pixelColor(150, 50).lightness(), 235) << "the transparent half stays readable";
}

// A minimal EXIF block naming a camera, and a comment: neither may survive.
QByteArray withExif(const QByteArray& jpeg)
{
    // The lengths are passed explicitly because the literals contain zero bytes. The text's offset
    // of 26 is the header's 8 bytes, 2 for the entry count, 12 for the entry and 4 for the
    // next-directory link.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2); // one entry
    tiff += QByteArray("\x01\x0F\x00\x02\x00\x00\x00\x10\x00\x00\x00\x1A", 12); // Make, ASCII, 16, at 26
    tiff += QByteArray(4, '\0');
    tiff += QByteArray("SecretCamera 42", 16);
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The length field counts its own two bytes: 6 + 42 bytes of EXIF give 50, written as 00 32.
    const int length = static_cast<int>(exif.size()) + 2;
    app1 += static_cast<char>(length >> 8);
    app1 += static_cast<char>(length & 0xFF);
    app1 += exif;
    const QByteArray comment = "Where: 51.5N 0.1W";
    QByteArray com("\xFF\xFE", 2);
    com += static_cast<char>(0);
    // 17 characters plus 2 make 19. The high byte above is fixed at zero, so the comment must stay
    // under 254 bytes.
    com += static_cast<char>(comment.size() + 2);
    com += comment;
    return jpeg.left(2) + app1 + com + jpeg.mid(2);
}

TEST(Screenshots, AJpegWithExifComesOutWithNone)
{
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    QByteArray plain;
    QBuffer buffer(&plain);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "JPEG"));
    const QByteArray source = withExif(plain);
    // Makes sure the planted data is really in the input; otherwise its absence from the output
    // would prove nothing.
    ASSERT_TRUE(jpegMarkers(source).contains(0xE1));
    ASSERT_TRUE(source.contains("SecretCamera"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpeg"));
    {
        // The block closes the file, so its contents are flushed before it is loaded.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source);
    }
    const auto shot = loadScreenshot(path);
    ASSERT_TRUE(shot);
    const QList<int> markers = jpegMarkers(shot->jpegData);
    EXPECT_FALSE(markers.contains(0xE1)) << "no EXIF or XMP";
    EXPECT_FALSE(markers.contains(0xFE)) << "no comment";
    EXPECT_FALSE(markers.contains(0xE2)) << "no colour profile";
    EXPECT_FALSE(shot->jpegData.contains("SecretCamera"));
    EXPECT_FALSE(shot->jpegData.contains("51.5N"));
    EXPECT_EQ(decoded(shot->jpegData).size(), QSize(640, 480));
}

TEST(Screenshots, OnlyRegularPngAndJpegFilesLoad)
{
    QTemporaryDir dir;
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString gif = dir.filePath(QStringLiteral("a.gif"));
    const QString bmpNamedPng = dir.filePath(QStringLiteral("b.bmp"));
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("ok.jpg")), "JPEG"));
    ASSERT_TRUE(image.save(bmpNamedPng, "BMP"));
    // Qt has no GIF writer, so the .gif file is a copy of the BMP bytes.
    QFile(bmpNamedPng).copy(gif);
    // A folder and a text file both get an accepted extension, so the name alone must not be
    // enough.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();

    // The one file that loads shows that the refusals below do not come from the folder or the
    // loader as such.
    EXPECT_TRUE(loadScreenshotFile(dir.filePath(QStringLiteral("ok.jpg"))));
    EXPECT_FALSE(loadScreenshotFile(gif)) << "another extension";
    EXPECT_FALSE(loadScreenshotFile(bmpNamedPng));
    EXPECT_FALSE(loadScreenshotFile(dir.filePath(QStringLiteral("folder.png"))));
    EXPECT_FALSE(loadScreenshotFile(dir.filePath(QStringLiteral("junk.png"))));
    EXPECT_FALSE(loadScreenshotFile(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(loadScreenshotFile(QStringLiteral("/dev/zero.png")));
}

// The most this process has held in memory so far, in megabytes.
long peakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark, so only the growth between two
    // calls says anything.
    return usage.ru_maxrss / 1024;
}

TEST(Screenshots, DecodingStopsAtTheAllocationLimit)
{
    QTemporaryDir dir;
    // The size goes into the header, while rows is how much image data follows, so the two can
    // disagree.
    auto file = [&](const QString& name, QSize size, int rows) {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(test::pngClaiming(size, rows));
        return path;
    };
    // First, while this process is still small: a file of a few kilobytes
    // whose header claims 60000 x 60000 (13.4 GB decoded) is refused
    // without taking the memory.
    const QString huge = file(QStringLiteral("huge.png"), {60000, 60000}, 2);
    EXPECT_LT(QFileInfo(huge).size(), 4096);
    const long before = peakMemoryMB();
    EXPECT_FALSE(loadScreenshotFile(huge));
    EXPECT_FALSE(loadScreenshot(huge));
    // Measured before the images below are decoded: the one at the limit takes 256 MB, and a peak
    // raised by it would hide any growth here.
    EXPECT_LT(peakMemoryMB() - before, 64);

    // 8192 x 8192 at four bytes a pixel is exactly the limit; one row more
    // is past it. Both files carry all their rows.
    static_assert(8192LL * 8192 * 4 == imageAllocationLimitMB * 1024LL * 1024);
    // The limit is inclusive: 268,435,456 bytes pass, and one more row of 32,768 bytes does not.
    const QString atLimit = file(QStringLiteral("at-limit.png"), {8192, 8192}, 8192);
    const QString pastLimit = file(QStringLiteral("past-limit.PNG"), {8192, 8193}, 8193);
    EXPECT_FALSE(loadScreenshotFile(pastLimit));
    const auto shot = loadScreenshot(atLimit);
    ASSERT_TRUE(shot);
    // The preview keeps the full size; only the JPEG is scaled down.
    EXPECT_EQ(shot->preview.size(), QSize(8192, 8192));
    EXPECT_EQ(decoded(shot->jpegData).size(), QSize(1280, 1280));
}

TEST(Screenshots, DroppedLinksToOtherMachinesAreRefused)
{
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(QStringLiteral("/tmp/shot.png")), QUrl(QStringLiteral("https://example.org/a.png")),
            QUrl(QStringLiteral("file://otherhost/share/b.png")), QUrl(QStringLiteral("file://localhost/tmp/c.jpg"))});
    // Image data comes along with the links, yet the count stays at four: when there are links,
    // the image adds no item.
    data.setImageData(QImage(4, 4, QImage::Format_RGB32));
    const auto items = droppedItems(data);
    ASSERT_EQ(items.size(), 4U) << "one per link, in order";
    EXPECT_EQ(items[0].kind, DroppedItem::Kind::localFile);
    EXPECT_EQ(items[0].path, QStringLiteral("/tmp/shot.png"));
    EXPECT_EQ(items[1].kind, DroppedItem::Kind::refused);
    // The scheme is file, but the host is another machine. An empty host and localhost both count
    // as this one.
    EXPECT_EQ(items[2].kind, DroppedItem::Kind::refused);
    EXPECT_EQ(items[3].kind, DroppedItem::Kind::localFile);
    EXPECT_EQ(items[3].path, QStringLiteral("/tmp/c.jpg"));

    QMimeData imageOnly;
    QImage gif(30, 20, QImage::Format_ARGB32);
    gif.fill(Qt::blue);
    imageOnly.setImageData(gif);
    const auto image = droppedItems(imageOnly);
    ASSERT_EQ(image.size(), 1U);
    EXPECT_EQ(image[0].kind, DroppedItem::Kind::image);
    EXPECT_EQ(image[0].image.size(), QSize(30, 20));
}

} // namespace
} // namespace pm
