/*
 * Draws the display into images on a clock moved by hand, and checks pixels, texts and timing. The
 * usual path is to set a stage on the state holder, advance the clock, render the view into a
 * transparent image, and then count colours or find text columns inside the boxes that
 * hudRowLayout gives. Some tests instead hand an altered copy of the view's scene to paintHUD, or
 * ask the text helpers what they would show. Animations stand still until the clock is advanced,
 * so images taken at one moment can be compared pixel by pixel. The last tests drive the equalizer
 * widget and the panel, with a clock of their own.
 */
#include "design/Accessibility.h"
#include "design/AccessibleWalk.h"
#include "design/AnimationClock.h"
#include "design/Theme.h"
#include "hud/HUDGeometry.h"
#include "hud/HUDPainter.h"
#include "hud/HUDStyle.h"
#include "hud/NotchHUDPanel.h"
#include "hud/NotchHUDView.h"
#include "hud/SiriEqualizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

namespace pm {
namespace {

// Takes the largest difference in a single channel, alpha included, so a tolerance applies to each
// channel by itself. Colours that differ by 2 in red and 5 in blue are 5 apart, and an opaque
// pixel is 255 away from a transparent one.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
        std::abs(a.alpha() - b.alpha())});
}

// The pictures are for looking at. Neither result is checked, so a folder that cannot be written
// does not fail a test.
void save(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral(PM_HUD_RENDER_DIR));
    image.save(QStringLiteral(PM_HUD_RENDER_DIR "/%1.png").arg(name));
}

// Pixels of `image` inside `area` within `tolerance` of `color`.
int countNear(const QImage& image, const QRectF& area, QColor color, int tolerance)
{
    int n = 0;
    // The area is widened to whole pixels and then clipped to the image, so no pixel outside it is
    // read. If nothing is left, the loops do not run and the count is 0.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += distance(image.pixelColor(x, y), color) <= tolerance ? 1 : 0;
    return n;
}

// Columns of `area` holding text ink (pixels clearly lighter than the body).
std::pair<int, int> inkColumns(const QImage& image, const QRectF& area)
{
    // Both columns are inclusive, so the ink is last - first + 1 wide. They stay at -1 when no
    // pixel is light enough, which callers must check before using them as positions.
    int first = -1, last = -1;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(image.pixel(x, y)) > 90) {
                if (first < 0)
                    first = x;
                last = x;
                // One light pixel is enough to settle a column, so the rest of it is skipped.
                break;
            }
    return {first, last};
}

class HUDRenderTest : public ::testing::Test {
protected:
    HUDRenderTest()
    {
        view.resize(layout.panelSize().toSize());
        view.setLayout(layout);
    }

    // Shows `stage` and lets every animation settle (typewriter included).
    QImage settle(const HUDStage& stage, float amplitude = 0)
    {
        // The level is set before the stage, so the first frame of the new stage already has it.
        // Three seconds on the manual clock then outlast the opening, the stage change and the
        // typing of the short texts used here.
        state.setAmplitude(amplitude);
        state.setStage(stage);
        clock.advance(3s);
        return grab();
    }
    QImage grab()
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Leaving out DrawWindowBackground keeps the widget's own background out of the image.
        // Pixels the pill does not cover keep the alpha of 0 they were filled with, which the
        // corner and closed-pill checks depend on.
        view.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }

    // The order of these members matters: the state is built on the clock, and the view on both,
    // so the clock must come first and is destroyed last. The layout is 424 x 80, because 80
    // pixels of text plus 160 of chrome stay below the least width of 424, and the 24-pixel menu
    // bar is added to the 56-pixel body.
    ManualAnimationClock clock;
    HUDStateHolder state{clock.manualClock()};
    HUDLayout layout = hudLayout(HUDScreen{"DP-1", {0, 0, 1920, 1080}, {0, 24, 1920, 1056}, 0, {}, {}}, 80,
        hudRowChrome(HUDStageKind::listening));
    NotchHUDView view{state, &clock};
};

struct StageLook {
    const char* name;
    HUDStage stage;
    QColor leading; // a colour the leading glyph shows, invalid for the badge
    QColor trailing; // a colour of the trailing element
};

TEST_F(HUDRenderTest, EveryStageRendersItsGlyphsTextAndShape)
{
    // The pixel positions below are written for this size, so another size has to stop the test
    // here.
    ASSERT_EQ(view.size(), QSize(424, 80));
    const StageLook looks[] = {
        {"listening", HUDStage::listening("open terminal"), {}, Theme::gradientPink},
        {"success", HUDStage::success("open terminal"), {}, Theme::green},
        {"failure", HUDStage::failure("App not found"), Theme::red, Theme::red},
        {"heard", HUDStage::heard("what was heard"), {}, Theme::textSecondary},
        {"state", HUDStage::state("Listening"), Theme::indigo, {}},
        {"matching", HUDStage::matching("open"), {}, Theme::gradientPink},
    };
    for (const StageLook& look : looks) {
        SCOPED_TRACE(look.name);
        const QImage image = settle(look.stage, 0.4f);
        save(image, QString::fromLatin1(look.name));
        const HUDRowLayout row = hudRowLayout(view.size(), look.stage.kind());

        // Body: the palette's near black, square at the top, rounded at the bottom.
        EXPECT_LE(distance(image.pixelColor(2, 2), Theme::background), 2);
        EXPECT_LE(distance(image.pixelColor(421, 40), Theme::background), 2);
        // Row 79 is the last one, and one pixel in from the side lies well outside the 20-pixel
        // corner curve.
        EXPECT_EQ(image.pixelColor(1, 79).alpha(), 0) << "bottom-left corner is rounded off";
        EXPECT_EQ(image.pixelColor(422, 79).alpha(), 0);
        EXPECT_LE(distance(image.pixelColor(212, 78), Theme::background), 2) << "bottom edge is body";

        // The row sits in the 56-pixel body below the 24-pixel menu bar strip.
        EXPECT_EQ(row.row.top(), 24);
        if (look.leading.isValid()) {
            EXPECT_GT(countNear(image, row.leading, look.leading, 40), 10);
        }
        if (look.trailing.isValid()) {
            EXPECT_GT(countNear(image, row.trailing, look.trailing, 70), 3);
        }
        // Width and centre are checked apart, because a cut text would show as ink that is too
        // narrow, and a misplaced one as ink of the right width around the wrong column.
        const auto [first, last] = inkColumns(image, row.text);
        ASSERT_GE(first, 0) << "text is drawn";
        const qreal width = hudTextWidth(look.stage.text(), look.stage.isCompact());
        EXPECT_NEAR(last - first + 1, width, 4) << "the whole text";
        EXPECT_NEAR((first + last) / 2.0, row.text.center().x(), 4) << "centred between the glyphs";
    }
}

TEST_F(HUDRenderTest, EachStageSaysItsTextAndAResultIsAnnounced)
{
    QStringList announced;
    // The connection is tied to this object, so it ends with the test. Without that, a later
    // announcement would call a lambda whose list no longer exists.
    QObject receiver;
    QObject::connect(&a11y::announcements(), &a11y::Announcements::announced, &receiver,
        [&](QWidget*, const QString& text) { announced << text; });
    const HUDStage stages[]
        = {HUDStage::listening("open terminal"), HUDStage::success("open terminal"), HUDStage::failure("App not found"),
            HUDStage::heard("what was heard"), HUDStage::state("Listening"), HUDStage::matching("open")};
    for (const HUDStage& stage : stages) {
        SCOPED_TRACE(stage.text().toStdString());
        settle(stage, 0.4f);
        view.show();
        const QStringList faults = test::accessibilityFaults(&view);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name), stage.text());
    }
    EXPECT_EQ(announced, (QStringList{"open terminal", "App not found"})) << "the result and the error, once each";
}

TEST_F(HUDRenderTest, AClosedPillIsInvisible)
{
    // The pill must be fully open first, or the stages below would have nothing to close.
    settle(HUDStage::listening("copy"));
    for (const HUDStage& stage : {HUDStage::closing(), HUDStage::idle()}) {
        const QImage image = settle(stage);
        save(image, hudStageName(stage.kind()));
        // With a tolerance of 0 the count reaches the full area only if every pixel is wholly
        // transparent.
        EXPECT_EQ(countNear(image, image.rect(), Qt::transparent, 0), image.width() * image.height());
    }
}

TEST_F(HUDRenderTest, ThePillDropsOpenAndTheRowFadesInAfterIt)
{
    state.setStage(HUDStage::listening("copy"));
    HUDScene s = view.scene();
    EXPECT_NEAR(s.openScale, 0, 1e-6);
    // 64 ms is still inside the row's 80 ms wait, while the pill itself is already growing.
    clock.advance(64ms);
    s = view.scene();
    EXPECT_GT(s.openScale, 0.2);
    EXPECT_EQ(s.rowOpacity, 0) << "the row waits 80 ms";
    save(grab(), QStringLiteral("opening-64ms"));
    // Now 160 ms after the stage was set, so the row has had 80 ms to fade in.
    clock.advance(96ms);
    EXPECT_GT(view.scene().rowOpacity, 0.3);
    clock.advance(1s);
    EXPECT_EQ(view.scene().openScale, 1);
    EXPECT_EQ(view.scene().rowOpacity, 1);

    state.setStage(HUDStage::closing());
    // 32 ms is shorter than the wait used on opening, so a row that has already faded shows that
    // closing has no such wait.
    clock.advance(32ms);
    s = view.scene();
    EXPECT_LT(s.rowOpacity, 0.9) << "the row fades out at once";
    EXPECT_LT(s.openScale, 1);
    save(grab(), QStringLiteral("closing-32ms"));
}

TEST_F(HUDRenderTest, TheSuccessMarkGrowsInAndTheTextIsKept)
{
    settle(HUDStage::listening("copy"));
    state.setStage(HUDStage::success("copy"));
    // The clock has not moved since the stage changed, so the full text here means it was carried
    // over and not typed again from the start.
    EXPECT_EQ(state.displayedText(), QStringLiteral("copy"));
    clock.advance(40ms);
    const QImage mid = grab();
    save(mid, QStringLiteral("success-40ms"));
    const HUDRowLayout row = hudRowLayout(view.size(), HUDStageKind::success);
    // Counts the green of the mark while it is still growing, to be compared with the count in the
    // same box one second later.
    const int midGreen = countNear(mid, row.trailing, Theme::green, 40);
    clock.advance(1s);
    EXPECT_LT(midGreen, countNear(grab(), row.trailing, Theme::green, 40));
}

// The mark leaving at a point of the change looks as it did entering at the
// mirrored point: the same fade and the same scale from 0.6.
TEST_F(HUDRenderTest, TheSuccessMarkLeavesAsItCameIn)
{
    // Opens the pill and the row completely, so the scenes copied below differ just in the stage
    // change that draw writes into them.
    settle(HUDStage::success("copy"));
    auto draw = [&](const HUDStage& stage, const HUDStage& previous, double progress) {
        HUDScene scene = view.scene();
        scene.stage = stage;
        scene.previousStage = previous;
        scene.stageProgress = progress;
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintHUD(p, scene);
        return image;
    };
    // Two pixels are added on each side so that soft edges just outside the box are compared as
    // well.
    const QRect mark = hudRowLayout(view.size(), HUDStageKind::success).trailing.toAlignedRect().adjusted(-2, -2, 2, 2);
    // Columns of the mark showing green.
    auto greenWidth = [&](const QImage& image) {
        int first = -1, last = -1;
        for (int x = mark.left(); x <= mark.right(); ++x)
            for (int y = mark.top(); y <= mark.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Measures how far green exceeds red rather than the distance to the mark's full
                // colour, so a half-faded mark over the dark body still counts.
                if (c.green() - c.red() > 20) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        return first < 0 ? 0 : last - first + 1;
    };
    const HUDStage success = HUDStage::success("copy");
    const HUDStage closing = HUDStage::closing();
    // At progress 1 the change is complete, so this is the width of the mark at full size.
    const int whole = greenWidth(draw(success, closing, 1));
    ASSERT_GT(whole, 10);
    // These fractions and their complements are exact in binary, so 1 - t brings in no rounding
    // that could upset the exact image comparison below. At 0.25, the entering mark is drawn at
    // progress 0.25 and the leaving one at 0.75.
    for (const double t : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(t);
        const QImage entering = draw(success, closing, t);
        const QImage leaving = draw(closing, success, 1 - t);
        save(leaving, QStringLiteral("success-leaving-%1").arg(int(t * 100)));
        EXPECT_EQ(leaving.copy(mark), entering.copy(mark));
        EXPECT_LT(greenWidth(leaving), whole) << "shrinks as it goes";
    }
}

TEST_F(HUDRenderTest, ALevelThatIsNotFiniteDrawsSilence)
{
    const QImage silent = settle(HUDStage::listening("louder"), 0);
    for (const float broken : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        HUDScene scene = view.scene();
        // The level is put straight into the scene, past the state holder, so it is the painting
        // that has to cope with it. The clock has not moved since the silent image, and nothing
        // else differs.
        scene.amplitude = broken;
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintHUD(p, scene);
        p.end();
        EXPECT_EQ(image, silent);
    }
}

// A text whose row fits in the widest pill is never cut: the layout leaves
// room for the text beside the row's real padding, glyphs and spacing.
TEST_F(HUDRenderTest, ATextThatFitsIsNeverCut)
{
    const HUDScreen screen{"DP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 0, {}, {}};
    for (const HUDStageKind kind : {HUDStageKind::listening, HUDStageKind::matching, HUDStageKind::failure,
             HUDStageKind::state, HUDStageKind::heard}) {
        QString text;
        for (int n = 1; n < 120; ++n) {
            // Mixes narrow and wide letters by turning the first third into i: n = 9 gives
            // iiiWWWWWW. Growing the text letter by letter brings the row close to its limit from
            // both sides.
            text = QString(n, QLatin1Char('W')).replace(0, n / 3, QString(n / 3, QLatin1Char('i')));
            const qreal width = hudTextWidth(text, kind == HUDStageKind::state || kind == HUDStageKind::heard);
            const HUDLayout l = hudLayout(screen, width, hudRowChrome(kind));
            // The room comes from the row of the finished layout and not from the measured width,
            // so a mismatch between hudRowChrome and hudRowLayout shows up as a cut text.
            const QString shown = hudShownText(text, kind, hudRowLayout(l.panelSize(), kind).text.width());
            const bool message = kind == HUDStageKind::failure || kind == HUDStageKind::state;
            // The limit is 560, so a listening row has room for 400 pixels of text and a heard row
            // for 408.
            if (width + hudRowChrome(kind) <= hud_metrics::maxBodyWidth) {
                EXPECT_EQ(shown, text) << hudStageName(kind).toStdString() << " n=" << n;
            } else if (!message) {
                EXPECT_NE(shown, text); // a message may still fit in the smaller font of its two lines
            }
        }
    }
}

TEST_F(HUDRenderTest, ALongTextIsCutAtItsEndAndACaptionAtItsStart)
{
    // A different word stands at each end, so the one that survives tells which side was cut.
    const QString longText = QStringLiteral("start ") + QString(200, QLatin1Char('x')) + QStringLiteral(" end");
    const QString trigger = hudShownText(longText, HUDStageKind::listening, 300);
    EXPECT_TRUE(trigger.startsWith(QStringLiteral("start"))) << trigger.toStdString();
    EXPECT_TRUE(trigger.endsWith(QChar(0x2026)));
    const QString caption = hudShownText(longText, HUDStageKind::heard, 300);
    EXPECT_TRUE(caption.endsWith(QStringLiteral("end"))) << caption.toStdString();
    EXPECT_TRUE(caption.startsWith(QChar(0x2026)));
}

// A message too long for one line wraps at its spaces onto two; what is cut
// for want of room goes by whole words, so no word is ever shown in part.
TEST_F(HUDRenderTest, AMessageTooLongForOneLineWrapsAndNoWordIsCut)
{
    const QString many = QStringLiteral("Could not save the screenshot because the pictures folder is on a disk that "
                                        "is full and the clipboard is owned by another program that does not answer");
    const struct {
        const char* name;
        HUDStageKind kind;
        QString text;
        int lines;
        bool cut;
    } cases[] = {
        {"short", HUDStageKind::failure, QStringLiteral("App not found"), 1, false},
        {"two lines", HUDStageKind::failure, QStringLiteral("Failed to open URL: No web browser is installed"), 2,
            false},
        {"state", HUDStageKind::state,
            QStringLiteral("Minimize Front Window is not available on GNOME Wayland; set a shortcut instead"), 2,
            false},
        {"more than two", HUDStageKind::failure, many, 2, true},
    };
    // One width serves all the cases, since failure and state rows have the same chrome.
    const qreal width = hudRowLayout(layout.panelSize(), HUDStageKind::failure).text.width();
    const QStringList words
        = many.split(QLatin1Char(' ')) + cases[2].text.split(QLatin1Char(' ')) + cases[1].text.split(QLatin1Char(' '));
    for (const auto& c : cases) {
        const QStringList lines = hudShownLines(c.text, c.kind, width);
        EXPECT_EQ(lines.size(), c.lines) << c.name;
        // The font depends on the number of lines, so each line must be measured in the font
        // chosen for this count.
        const QFontMetricsF metrics(hudShownFont(c.kind, int(lines.size())));
        QString joined = lines.join(QLatin1Char(' '));
        EXPECT_EQ(joined.endsWith(QChar(0x2026)), c.cut) << c.name;
        // Takes off the ellipsis, which is not part of the source text, before the words are
        // compared.
        if (c.cut)
            joined.chop(1);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << c.name;
        for (const QString& word : joined.split(QLatin1Char(' ')))
            EXPECT_TRUE(words.contains(word) || word == QStringLiteral("App") || word == QStringLiteral("not")
                || word == QStringLiteral("found"))
                << c.name << ": \"" << word.toStdString() << "\" is cut";
        // Joining the lines with one space puts back the spaces lost at the breaks. The result
        // must then be the beginning of the message, so no word was dropped or moved at a line
        // break.
        EXPECT_TRUE(c.text.startsWith(joined)) << c.name;
    }

    // Drawn: two lines of ink inside the row.
    const QImage image = settle(HUDStage::failure(cases[1].text));
    save(image, QStringLiteral("failure-wrapped"));
    const QRectF row = hudRowLayout(view.size(), HUDStageKind::failure).text;
    const auto [first, last] = inkColumns(image, row);
    EXPECT_GE(first, row.left() - 1);
    EXPECT_LE(last, row.right() + 1);
    int bands = 0;
    bool inInk = false;
    for (int y = int(row.top()); y <= int(row.bottom()); ++y) {
        bool ink = false;
        for (int x = int(row.left()); x <= int(row.right()) && !ink; ++x)
            ink = qGray(image.pixel(x, y)) > 90;
        // A band starts at a row with ink that follows a row without, so the rows blank, ink, ink,
        // blank, ink count as 2.
        bands += ink && !inInk;
        inInk = ink;
    }
    EXPECT_EQ(bands, 2);
}

TEST_F(HUDRenderTest, OutsideTextIsShownAsPlainText)
{
    const QString markup = QStringLiteral("<b>bold</b> &amp; <img src=x>");
    EXPECT_EQ(hudShownText(markup, HUDStageKind::failure, 1000), markup);
    // The newline, the tab and the Unicode line separator each become one space.
    EXPECT_EQ(hudPlainLine(QStringLiteral("two\nlines\tand\u2028more")), QStringLiteral("two lines and more"));

    // Drawn, the tags take their own room: the ink is as wide as the literal text.
    const QImage image = settle(HUDStage::failure(QStringLiteral("<b>x</b>")));
    save(image, QStringLiteral("failure-markup"));
    const auto [first, last] = inkColumns(image, hudRowLayout(view.size(), HUDStageKind::failure).text);
    EXPECT_NEAR(last - first + 1, hudTextWidth(QStringLiteral("<b>x</b>"), false), 4);
    // Read as markup, this would be a single bold x. Three times the width of an x is more than
    // that could take, so the tags must have been drawn as characters.
    EXPECT_GT(last - first + 1, 3 * hudTextWidth(QStringLiteral("x"), false));
}

TEST_F(HUDRenderTest, ANotchedScreenHangsThePillBelowItsMenuBar)
{
    // The areas end at 656 and start at 856, which leaves a notch of 200. The pill is then 200 +
    // 120 = 320 wide, since the short text needs less, and 37 + 56 = 93 high.
    HUDScreen notched{
        "Built-in", {0, 0, 1512, 982}, {0, 37, 1512, 945}, 37, QRectF(0, 0, 656, 37), QRectF(856, 0, 656, 37)};
    const HUDLayout l = hudLayout(notched, hudTextWidth("copy", false), hudRowChrome(HUDStageKind::listening));
    view.resize(l.panelSize().toSize());
    view.setLayout(l);
    const QImage image = settle(HUDStage::listening("copy"), 0.3f);
    save(image, QStringLiteral("listening-notched"));
    EXPECT_EQ(image.size(), QSize(320, 93));
    EXPECT_EQ(hudRowLayout(image.size(), HUDStageKind::listening).row.top(), 37);
    // Column 160 is the middle of the pill, and row 10 lies inside the 37-pixel strip beside the
    // notch.
    EXPECT_LE(distance(image.pixelColor(160, 10), Theme::background), 2) << "the pill covers the notch";
}

// The level bars as other windows use them: their own fill, any bar count,
// frames only while they move.
TEST(SiriEqualizerWidget, DrawsItsBarsInTheCallersFillAndAnimatesOnlyWhenLoud)
{
    ManualAnimationClock clock;
    SiriEqualizer bars(nullptr, &clock);
    bars.resize(120, 30);
    // The fill ignores the rectangle it is given and returns one flat colour, so the pixels of the
    // bars can be counted by that colour.
    bars.setFill([](const QRectF&) { return QBrush(QColor(0x6e, 0x6e, 0x82)); });
    auto grabBars = [&] {
        QImage image(bars.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bars.render(&image);
        return image;
    };
    bars.setAmplitude(0.5f);
    const QImage loud = grabBars();
    save(loud, QStringLiteral("equalizer-120x30"));
    // Five bars, 20.5 pixels in all, centred: columns 49.75 to 70.25.
    EXPECT_GT(countNear(loud, QRectF(50, 0, 20, 30), QColor(0x6e, 0x6e, 0x82), 8), 20);
    // Columns 49 and 70 are partly covered by the outer bars, so the empty sides are checked from
    // 0 to 48 and from 71 to 119.
    EXPECT_EQ(countNear(loud, QRectF(0, 0, 49, 30), Qt::transparent, 0), 49 * 30);
    EXPECT_EQ(countNear(loud, QRectF(71, 0, 49, 30), Qt::transparent, 0), 49 * 30);

    bars.show();
    EXPECT_GT(clock.manualClock().pendingCount(), 0) << "moving bars ask for frames";
    clock.advance(200ms);
    EXPECT_NE(grabBars(), loud);
    bars.setAmplitude(0);
    // Lets a frame that was already requested run out; after it, bars at rest must not ask for
    // another.
    clock.advance(100ms);
    EXPECT_EQ(clock.manualClock().pendingCount(), 0) << "still bars ask for none";
    const QImage still = grabBars();
    clock.advance(500ms);
    EXPECT_EQ(grabBars(), still);

    // No bars is a valid count and leaves the widget wholly transparent.
    bars.setBarCount(0);
    EXPECT_EQ(countNear(grabBars(), QRectF(0, 0, 120, 30), Qt::transparent, 0), 120 * 30);
}

// Without a compositor the window is cut to the pill; closed, nothing of it
// is left on screen, not even a line along its top edge.
TEST(NotchHUDPanelShape, AClosedPillLeavesNothingOfTheWindowOnScreen)
{
    ManualAnimationClock clock;
    HUDStateHolder state(clock.manualClock());
    // The callback answers that there is no compositor, which puts the panel in the mode where a
    // mask cuts its window.
    NotchHUDPanel panel(state, &clock, [] { return false; });
    HUDLayout layout = hudLayout(HUDScreen{"DP-1", {0, 0, 1920, 1080}, {0, 24, 1920, 1056}, 0, {}, {}}, 80,
        hudRowChrome(HUDStageKind::listening));
    panel.applyLayout(layout, false);
    const auto shown = [&] {
        QCoreApplication::processEvents();
        panel.view().repaint();
        // A mask may be non-empty and still lie outside the window. Intersecting it with the
        // window's rectangle leaves what can be seen.
        return panel.mask().intersected(panel.rect());
    };
    state.setStage(HUDStage::listening(QStringLiteral("open terminal")));
    panel.orderFront();
    clock.advance(1s);
    EXPECT_FALSE(shown().isEmpty()) << "open, the pill shows";
    // The pill hangs from the top edge, so the middle of the first row belongs to it when open.
    EXPECT_TRUE(shown().contains(QPoint(panel.width() / 2, 0)));

    state.setStage(HUDStage::closing());
    clock.advance(1s);
    EXPECT_TRUE(panel.isVisible()) << "still there until the controller orders it out";
    EXPECT_FALSE(panel.mask().isEmpty()) << "a mask, not none (which would show the whole window)";
    EXPECT_TRUE(shown().isEmpty()) << "closed, nothing of the window is on screen";
}

TEST(NotchHUDPanelGlide, TheFirstLayoutPlacesLaterOnesGlide)
{
    ManualAnimationClock clock;
    HUDStateHolder state(clock.manualClock());
    NotchHUDPanel panel(state, &clock);
    HUDLayout a;
    a.frame = QRectF(748, 0, 424, 56);
    HUDLayout b;
    b.frame = QRectF(680, 0, 560, 80);
    panel.applyLayout(a, false);
    EXPECT_EQ(panel.geometry(), QRect(748, 0, 424, 56));
    // From here the target and the geometry part: targetFrame gives the destination at once, while
    // the window is still on its way there.
    panel.applyLayout(b, true);
    EXPECT_EQ(panel.targetFrame(), b.frame);
    // The glide is still under way at 140 ms, with a width between 424 and 560, and has ended by
    // 340 ms on exactly the target frame.
    clock.advance(140ms);
    const QRect mid = panel.geometry();
    EXPECT_GT(mid.width(), 424);
    EXPECT_LT(mid.width(), 560);
    EXPECT_EQ(panel.view().size(), mid.size()) << "the view follows the panel";
    clock.advance(200ms);
    EXPECT_EQ(panel.geometry(), QRect(680, 0, 560, 80));
}

} // namespace
} // namespace pm
