/*
 * Checks that symbol names lead to real glyphs and that these are drawn in the requested colour,
 * weight or gradient. The tests paint a symbol into a small transparent image and judge the result
 * by its ink: how many pixels were touched and what colour the most opaque one has. An unknown
 * name still draws something, a neutral glyph, so ink alone doesn't prove that a name is known;
 * the tests also ask the registry or compare with that glyph. The glyphs of the interface list are
 * collected on one sheet and saved for viewing.
 */
#include "base/Logger.h"
#include "core/Commands.h"
#include "design/RenderSupport.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pm;

namespace {

// Every symbol name the interface's description uses: catalogues of window
// and system commands, action kinds, tabs, categories, rows and controls.
const char* const kInterfaceSymbols[] = {
    "accessibility",
    "app",
    "app.badge.checkmark",
    "apple.logo",
    "applescript",
    "arrow.counterclockwise",
    "arrow.down",
    "arrow.down.circle",
    "arrow.up.right.square",
    "backward.end",
    "bell.badge",
    "bolt.fill",
    "bubble.left.and.exclamationmark.bubble.right",
    "camera",
    "checkmark",
    "checkmark.circle.fill",
    "checkmark.seal.fill",
    "checkmark.shield",
    "checkmark.shield.fill",
    "chevron.down",
    "chevron.left.square",
    "chevron.right",
    "chevron.right.square",
    "chevron.up",
    "chevron.up.chevron.down",
    "circle.dashed",
    "circle.lefthalf.filled",
    "command",
    "desktopcomputer",
    "display",
    "doc.on.clipboard",
    "doc.plaintext",
    "doc.text",
    "doc.text.magnifyingglass",
    "ellipsis.circle.fill",
    "envelope",
    "envelope.badge",
    "exclamationmark.circle.fill",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "eye.slash",
    "face.smiling",
    "folder",
    "forward.end",
    "gearshape",
    "globe",
    "hourglass",
    "info.circle",
    "keyboard",
    "ladybug",
    "ladybug.fill",
    "lifepreserver",
    "lightbulb.fill",
    "link",
    "lock",
    "lock.fill",
    "lock.shield",
    "macwindow",
    "magnifyingglass",
    "mic.badge.xmark",
    "mic.fill",
    "mic.slash",
    "minus",
    "minus.circle.fill",
    "minus.rectangle",
    "moon",
    "moon.zzz",
    "music.note",
    "paperplane.fill",
    "pencil",
    "person.wave.2",
    "photo.on.rectangle",
    "photo.on.rectangle.angled",
    "play.fill",
    "playpause",
    "plus",
    "plus.circle.fill",
    "power",
    "questionmark.circle.fill",
    "quote.bubble",
    "quote.bubble.fill",
    "record.circle",
    "rectangle.3.group",
    "rectangle.grid.2x2",
    "rectangle.on.rectangle",
    "rectangle.on.rectangle.slash",
    "rectangle.stack",
    "selection.pin.in.out",
    "slider.horizontal.3",
    "sparkles",
    "speaker.slash",
    "speaker.wave.1",
    "speaker.wave.2.fill",
    "speaker.wave.3",
    "square.and.arrow.down",
    "square.grid.3x3.topleft.filled",
    "stop.fill",
    "sun.max",
    "sun.min",
    "switch.2",
    "text.alignleft",
    "text.bubble.fill",
    "text.justify.left",
    "timer",
    "trash",
    "viewfinder",
    "wand.and.rays",
    "wand.and.stars",
    "wave.3.right",
    "waveform",
    "waveform.badge.exclamationmark",
    "waveform.badge.plus",
    "waveform.circle.fill",
    "waveform.slash",
    "wifi",
    "wrench.and.screwdriver",
    "xmark",
    "xmark.circle",
    "xmark.circle.fill",
    "xmark.octagon",
    "xmark.rectangle",
};

// The size passed to paint() is the side divided by the box side at size 1, which makes the
// symbol's box fill the image if the box grows in proportion. Were that box 1.5 wide, a side of 48
// would give size 32.
QImage symbolImage(const QString& name, const QColor& color, QFont::Weight weight = QFont::Normal, int side = 48)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    symbols::paint(p, name, QRectF(0, 0, side, side), side / symbols::boxSide(1.0), weight, color);
    return image;
}

struct Ink {
    // Counts every pixel that isn't fully transparent, including the faint ones along smoothed
    // edges.
    int pixels = 0;
    QColor strongest;
};

// Takes the colour from the most opaque pixel, because faint edge pixels lose colour precision to
// rounding. The comparison is strict, so the first of equally opaque pixels wins. An empty image
// gives a count of 0 and an invalid colour.
Ink inkOf(const QImage& image)
{
    Ink ink;
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0)
                ++ink.pixels;
            if (c.alpha() > best) {
                best = c.alpha();
                ink.strongest = c;
            }
        }
    return ink;
}

TEST(Symbols, EveryInterfaceNameHasItsOwnGlyphTintedToTheColour)
{
    // An unregistered name yields the fallback glyph. It is painted white here, so comparisons
    // with it must use white as well.
    const QImage neutral = symbolImage(QStringLiteral("no.such.symbol.for.comparison"), Qt::white);
    // Twelve cells of 40 pixels to a row. The extra row takes the remainder: 30 names give 30 / 12
    // + 1 = 3 rows. For an exact multiple of 12 it stays empty.
    QImage sheet(12 * 40, (int(std::size(kInterfaceSymbols)) / 12 + 1) * 40, QImage::Format_ARGB32);
    sheet.fill(PMTheme::card);
    QPainter sheetPainter(&sheet);
    int i = 0;
    for (const char* raw : kInterfaceSymbols) {
        const QString name = QString::fromLatin1(raw);
        EXPECT_TRUE(symbols::contains(name)) << raw;
        const QImage image = symbolImage(name, PMTheme::accent);
        const Ink ink = inkOf(image);
        EXPECT_GT(ink.pixels, 40) << raw << " draws almost nothing";
        // The limit is nine tenths of the box, 48 * 48 * 9 / 10 = 2073 pixels in integer
        // arithmetic. A glyph that failed to cut out its shape would exceed it.
        EXPECT_LT(ink.pixels, 48 * 48 * 9 / 10) << raw << " floods its box";
        EXPECT_COLOR_NEAR(ink.strongest, PMTheme::accent, 2) << raw;
        // Painted again in white, because the accent-coloured image would differ from the white
        // neutral glyph by its colour alone and the check could not fail.
        EXPECT_NE(symbolImage(name, Qt::white), neutral) << raw << " draws the neutral glyph";
        // The index gives the cell: number 14 lands in column 2 of row 1, at x = 80 and y = 40.
        symbols::paint(
            sheetPainter, name, QRectF((i % 12) * 40, (i / 12) * 40, 40, 40), 24, QFont::Medium, PMTheme::textPrimary);
        ++i;
    }
    // The painter must let go of the sheet before the image is saved.
    sheetPainter.end();
    test::saveRender(sheet, QStringLiteral("symbols-sheet"));
}

TEST(Symbols, TheCommandCataloguesSymbolsAreAllRegistered)
{
    // The names come from the catalogues themselves, so an action added there with an unregistered
    // symbol fails here even if nobody extends the list above.
    for (WindowAction a : allWindowActions())
        EXPECT_TRUE(symbols::contains(symbolName(a))) << rawValue(a).toStdString();
    for (SystemAction a : allSystemActions())
        EXPECT_TRUE(symbols::contains(symbolName(a))) << rawValue(a).toStdString();
}

TEST(Symbols, HeavierWeightsDrawThickerStrokes)
{
    const QString name = QStringLiteral("xmark");
    // Bold must cover over 20 percent more pixels: where the normal weight covers 200, bold needs
    // more than 240. A mere difference in edge smoothing would not be enough.
    EXPECT_GT(inkOf(symbolImage(name, Qt::white, QFont::Bold)).pixels,
        inkOf(symbolImage(name, Qt::white, QFont::Normal)).pixels * 1.2);
}

TEST(Symbols, GradientBrushesFillTheGlyph)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRectF frame(0, 0, 48, 48);
    symbols::paint(p, QStringLiteral("stop.fill"), frame, 40, QFont::Normal, Theme::gradient(frame));
    p.end();
    // The square runs from about x = 12 to 36: pinker on the left, bluer on the right.
    const QColor left = image.pixelColor(14, 24);
    const QColor right = image.pixelColor(34, 24);
    EXPECT_GT(left.red(), right.red());
    EXPECT_LT(left.blue(), right.blue());
}

TEST(Symbols, UnknownNameDrawsTheNeutralGlyphAndWarnsOnce)
{
    QTemporaryDir dir;
    // The log store's settings are shared by the whole process, so the old path is kept and put
    // back at the end. The checks in this test are all of the kind that continues after a failure,
    // so that last step is reached.
    const QString previous = LogStore::filePath();
    LogStore::setFilePath(dir.filePath(QStringLiteral("design.log")));
    LogStore::setStderrEnabled(false);

    const QString unknown = QStringLiteral("totally.made.up.symbol");
    EXPECT_FALSE(symbols::contains(unknown));
    const QImage first = symbolImage(unknown, PMTheme::textSecondary);
    // A second, different unknown name, so the comparison below shows that the neutral glyph
    // doesn't depend on the name.
    const QImage second = symbolImage(QStringLiteral("another.unknown"), PMTheme::textSecondary);
    (void)symbolImage(unknown, PMTheme::textSecondary);
    EXPECT_EQ(first, second) << "every unknown name draws the same neutral glyph";
    EXPECT_GT(inkOf(first).pixels, 40) << "something is drawn, not a hole";
    EXPECT_COLOR_NEAR(inkOf(first).strongest, PMTheme::textSecondary, 2);

    const QList<LogEntry> entries = LogStore::recent(50, QStringLiteral("parlomatic.design"));
    int mentions = 0;
    for (const LogEntry& e : entries)
        mentions += e.message.contains(unknown) ? 1 : 0;
    // The name was painted twice, yet only one entry may mention it. That needs a name no other
    // test in the same process paints, since an earlier warning would already have used up the
    // single one.
    EXPECT_EQ(mentions, 1) << "one warning per unknown name, not one per paint";

    LogStore::setFilePath(previous);
    LogStore::setStderrEnabled(true);
}

TEST(Symbols, ShippedSvgGlyphIsTintedLikeDrawnOnes)
{
    const QString name = QStringLiteral("applescript");
    // Stops here if the name is missing, because the neutral glyph would take the tint too and
    // could pass the ink checks below.
    ASSERT_TRUE(symbols::contains(name));
    const Ink ink = inkOf(symbolImage(name, PMTheme::green));
    EXPECT_GT(ink.pixels, 100);
    EXPECT_COLOR_NEAR(ink.strongest, PMTheme::green, 2);
    // Also goes through the pixmap route, at size 16 with a scale of 2.0, and asks only that a
    // pixmap comes back.
    EXPECT_FALSE(symbols::pixmap(name, 16, QFont::Normal, PMTheme::green, 2.0).isNull());
}

} // namespace
