/*
 * Lays out cards, headers, settings rows and sidebar items at known sizes, then checks child
 * geometry against the expected paddings and gaps and checks rendered pixels against theme
 * colours. Most widgets are shown through one helper that sizes them and activates their layout at
 * once. The wrapped subtitle is different: its height depends on its width and settles over turns
 * of the event loop, so that test waits before it measures. Translucent colours are composited
 * over their background first, because a rendered pixel holds the finished mix.
 */
#include "design/PMCard.h"
#include "design/PMInlineToggle.h"
#include "design/PMSectionHeader.h"
#include "design/PMSettingsRow.h"
#include "design/PMSidebarItem.h"
#include "design/PMText.h"
#include "design/RenderSupport.h"
#include "design/SymbolView.h"
#include "design/Theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace pm;

namespace {

// Shows the widget off screen at its hinted size, or at the given width if that is positive. The
// height comes from the plain hint and not from the width, so this does not suit a widget whose
// text wraps.
template <typename W>
void showAtHint(W& w, int width = -1)
{
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    w.resize(width > 0 ? width : w.sizeHint().width(), w.sizeHint().height());
    // Applies the new size to the children now; otherwise their geometry could still be the old
    // one until the event loop runs. A widget without a layout has nothing to activate.
    if (w.layout())
        w.layout()->activate();
}

TEST(Card, PadsItsContentOnACardColouredRoundedRectangle)
{
    PMCard card(20);
    auto* content = new QWidget;
    content->setFixedSize(100, 40);
    card.setContent(content);
    showAtHint(card);
    // The content's 100 by 40 plus 20 on each side gives 140 by 80.
    EXPECT_EQ(card.size(), QSize(140, 80)) << "the card takes the padded content's size";
    EXPECT_EQ(content->geometry(), QRect(20, 20, 100, 40));

    const QImage image = test::render(card, QStringLiteral("card"), PMTheme::windowBackground);
    // Half way across and 10 down, which is inside the padding of 20, so the card's own fill is
    // sampled and not the content.
    EXPECT_COLOR_NEAR(image.pixelColor(70, 10), PMTheme::card, 2);
    // The border is the hairline at half opacity, inside the edge.
    const QColor edge = test::composite(palette::withAlpha(PMTheme::hairline, 0.5), PMTheme::card);
    EXPECT_COLOR_NEAR(image.pixelColor(70, 0), edge, 3);
    // Corner radius 12: the corner is empty, a point 12 in is card.
    EXPECT_COLOR_NEAR(image.pixelColor(1, 1), PMTheme::windowBackground, 2);
    // This is the centre of the corner's arc. The point (1, 1) lies 11 away from it on both axes,
    // about 15.6 in all and so beyond the radius of 12.
    EXPECT_COLOR_NEAR(image.pixelColor(12, 12), PMTheme::card, 2);
}

TEST(SectionHeader, ShowsTheTitleInCapitalsWithTheAccessoryAtTheEnd)
{
    auto* accessory = new QWidget;
    accessory->setFixedSize(30, 16);
    PMSectionHeader header(QStringLiteral("waveform"), QStringLiteral("Listening <b>now</b>"), accessory);
    showAtHint(header, 300);
    // Tags are capitalised like the rest of the title, which shows that they are treated as
    // characters and not as markup.
    EXPECT_EQ(header.displayedTitle(), QStringLiteral("LISTENING <B>NOW</B>"));
    EXPECT_EQ(header.titleView()->color(), PMTheme::textTertiary);
    EXPECT_NEAR(header.titleView()->font().letterSpacing(), 0.7, 1.0 / 64) << "kept in 1/64 pixel";
    EXPECT_EQ(header.titleView()->font().pixelSize(), 10);
    EXPECT_EQ(header.iconView()->brush().color(), PMTheme::textTertiary);
    EXPECT_EQ(header.iconView()->geometry().left(), 0);
    // QRect::right() is the last pixel inside, one less than the true edge. The 1 makes up for
    // that and 8 is the gap; the trailing edge at 299 in a width of 300 follows the same rule.
    EXPECT_EQ(header.titleView()->geometry().left(), header.iconView()->geometry().right() + 1 + 8);
    EXPECT_EQ(accessory->geometry().right(), 299) << "accessory at the trailing end";
    test::render(header, QStringLiteral("section-header"), PMTheme::panel);
}

TEST(SettingsRow, CentresTitleOnTheTrailingControlAndKeepsTheGap)
{
    auto* toggle = new PMInlineToggle;
    PMSettingsRow row(QStringLiteral("Play sound on match"), QString(), toggle);
    showAtHint(row, 360);
    // An empty subtitle makes no view at all, so callers have to expect null here.
    EXPECT_EQ(row.subtitleView(), nullptr);
    const QRect title = row.titleView()->geometry();
    const QRect trailing = toggle->geometry();
    // A difference of 1 is allowed because centres of even and odd heights fall on different
    // halves of a pixel.
    EXPECT_NEAR(title.center().y(), trailing.center().y(), 1) << "no subtitle: title centred on the control";
    EXPECT_EQ(trailing.right(), 359);
    EXPECT_EQ(row.height(), std::max(title.height(), trailing.height()) + 8) << "4 above and below";
    test::render(row, QStringLiteral("settings-row"), PMTheme::card);

    auto* toggle2 = new PMInlineToggle;
    PMSettingsRow withSubtitle(
        QStringLiteral("Auto-pause"), QStringLiteral("Pause when another app uses the mic."), toggle2);
    showAtHint(withSubtitle, 360);
    ASSERT_NE(withSubtitle.subtitleView(), nullptr);
    EXPECT_EQ(withSubtitle.subtitleView()->geometry().top(), withSubtitle.titleView()->geometry().bottom() + 1 + 2);
    EXPECT_EQ(withSubtitle.subtitleView()->color(), PMTheme::textTertiary);
    test::render(withSubtitle, QStringLiteral("settings-row-subtitle"), PMTheme::card);

    // Squeezed, the text never runs closer than 12 + 16 + 12 to the control.
    auto* toggle3 = new PMInlineToggle;
    PMSettingsRow narrow(QStringLiteral("A rather long title for a narrow row"), QString(), toggle3);
    showAtHint(narrow, 200);
    // Taking 1 off the difference leaves the number of free pixels between title and control,
    // which must be at least 12 + 16 + 12 = 40.
    EXPECT_GE(toggle3->geometry().left() - narrow.titleView()->geometry().right() - 1, 40);
}

// The rows of the subtitle's band `lines` (from 0) that hold ink, that is
// any pixel away from the card colour.
int inkedRows(const QImage& image, const QRect& subtitle, int line, double lineSpacing)
{
    int rows = 0;
    const int top = subtitle.top() + int(line * lineSpacing);
    for (int y = top; y < top + int(lineSpacing) && y <= subtitle.bottom(); ++y) {
        for (int x = subtitle.left(); x <= subtitle.right(); ++x) {
            if (test::colorDistance(image.pixelColor(x, y), PMTheme::card) > 24) {
                ++rows;
                // One inked pixel is enough; leaving the inner loop here counts the row once.
                break;
            }
        }
    }
    return rows;
}

TEST(SettingsRow, AWrappedSubtitleGivesTheRowTheHeightOfAllItsLines)
{
    // A row in a card of a settings page 640 wide (568 inside the card's
    // padding), its control as wide as a slider with its value label.
    QWidget card;
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.setFixedSize(568, 400);
    auto* layout = new QVBoxLayout(&card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* control = new QWidget;
    control->setFixedSize(294, 20);
    const QString caption = QStringLiteral("Wait this long when a longer phrase could still complete. Only applies "
                                           "to overlapping phrases. Suggested 150–350 ms — about one word at a "
                                           "normal speaking pace.");
    auto* row = new PMSettingsRow(QStringLiteral("Hold-off for overlapping phrases"), caption, control);
    layout->addWidget(row);
    // Takes up the rest of the 400 height. Without it the row would be stretched to fill the card
    // and could not settle at the height its width asks for.
    layout->addStretch(1);
    card.show();
    PMText* subtitle = row->subtitleView();
    // Settled: the row and its subtitle have the heights their widths ask for
    // (each widget's layout catches up in a turn of the event loop).
    const auto laidOut = [&] {
        return row->height() == row->heightForWidth(row->width())
            && subtitle->height() == subtitle->heightForWidth(subtitle->width());
    };
    // Returns as soon as both heights agree and fails after 2 seconds. It has to be repeated after
    // each text change, since the new height is not there right away.
    ASSERT_TRUE(QTest::qWaitFor(laidOut, 2000));
    const double lineSpacing = QFontMetricsF(subtitle->font()).lineSpacing();
    // Checks the settled row and returns its height for comparison between texts. A lambda that
    // returns a value cannot use the ASSERT macros, which return nothing, so the checks inside are
    // EXPECTs.
    const auto expectAllLinesHeld = [&](const QString& name, int atLeastLines) {
        SCOPED_TRACE(name.toStdString());
        const QRect title = row->titleView()->geometry();
        const QRect sub = subtitle->geometry();
        // 568 less 40 of gaps and 294 of control leaves 234 for the text. The line count is then
        // asked for at this same width.
        EXPECT_EQ(sub.width(), 568 - 12 - 16 - 12 - 294) << "the text takes the width the control leaves";
        const int lines = int(subtitle->linesFor(sub.width()).size());
        EXPECT_GE(lines, atLeastLines);
        EXPECT_GE(sub.height(), int(std::ceil(lines * lineSpacing))) << lines << " lines";
        EXPECT_EQ(sub.top(), title.bottom() + 1 + 2);
        EXPECT_EQ(row->height(), title.height() + 2 + sub.height() + 8) << "4 above and below";
        EXPECT_NEAR(control->geometry().center().y(), row->height() / 2.0, 1) << "the control stays centred";
        const QImage image = test::render(*row, name, PMTheme::card);
        // The height checks alone would miss text that is laid out but clipped, so each line must
        // also show at least 6 rows of ink.
        for (int line = 0; line < lines; ++line)
            EXPECT_GE(inkedRows(image, sub, line, lineSpacing), 6) << "line " << line << " drawn whole";
        return row->height();
    };
    const int first = expectAllLinesHeld(QStringLiteral("settings-row-wrapped"), 3);

    // A longer text after the row is laid out grows it; a shorter one shrinks it back.
    subtitle->setText(caption
        + QStringLiteral(" Patient. Good if your overlapping phrases are long or you speak "
                         "slowly, and the longer one should still win."));
    ASSERT_TRUE(QTest::qWaitFor(laidOut, 2000));
    const int longer = expectAllLinesHeld(QStringLiteral("settings-row-wrapped-longer"), 5);
    // At least two more lines than before; the 1 taken off allows for rounding to whole pixels.
    EXPECT_GE(longer, first + int(2 * lineSpacing) - 1);
    subtitle->setText(QStringLiteral("Off."));
    ASSERT_TRUE(QTest::qWaitFor(laidOut, 2000));
    // Back to a single line, the row is title, gap of 2, one line rounded up and 8 of margins.
    // Leftover height from the longer text would show here.
    EXPECT_EQ(expectAllLinesHeld(QStringLiteral("settings-row-wrapped-short"), 1),
        row->titleView()->height() + 2 + int(std::ceil(lineSpacing)) + 8);
}

TEST(SidebarItem, SelectionHoverAndBadgeLooks)
{
    PMSidebarItem item(QStringLiteral("quote.bubble"), QStringLiteral("Phrases"), QStringLiteral("12"), false);
    showAtHint(item, 220);
    QSignalSpy tapped(&item, &QAbstractButton::clicked);
    const QPoint middle(110, item.height() / 2);
    // At (130, 3), above the title's line and left of the badge, so that just the row's background
    // is seen.
    const QPoint emptyPart(200 - 70, 3);

    const QImage idle = test::render(item, QStringLiteral("sidebar-idle"), PMTheme::panel);
    EXPECT_COLOR_NEAR(idle.pixelColor(emptyPart), PMTheme::panel, 1) << "clear when not hovered";
    const QRectF badge = item.badgeRect();
    EXPECT_COLOR_NEAR(idle.pixelColor(int(badge.left()) + 3, int(badge.center().y())), PMTheme::field, 3);

    test::hover(item, middle);
    EXPECT_TRUE(item.isHovered());
    const QImage hovered = test::render(item, QStringLiteral("sidebar-hover"), PMTheme::panel);
    EXPECT_COLOR_NEAR(hovered.pixelColor(emptyPart), PMTheme::raised, 2);

    // Selected while the pointer is still over the item, so both states hold at once and the next
    // image shows which fill is painted.
    item.setSelected(true);
    const QImage selected = test::render(item, QStringLiteral("sidebar-selected-hover"), PMTheme::panel);
    EXPECT_COLOR_NEAR(selected.pixelColor(emptyPart), test::composite(PMTheme::accentSoft, PMTheme::panel), 3)
        << "selected fill wins over hover";
    // Built up in painting order: the soft accent over the panel, then the border's accent at 40 %
    // over that result.
    EXPECT_COLOR_NEAR(selected.pixelColor(110, 0),
        test::composite(palette::withAlpha(PMTheme::accent, 0.4), test::composite(PMTheme::accentSoft, PMTheme::panel)),
        6)
        << "accent border";
    test::leave(item);
    EXPECT_FALSE(item.isHovered());

    // The whole rectangle, empty parts included, takes clicks; the caller decides selection.
    test::click(item, {item.width() - 3, 2});
    EXPECT_EQ(tapped.count(), 1);
    // The item was selected before the click and must still be so: a click is reported but does
    // not toggle the state.
    EXPECT_TRUE(item.isSelected());

    PMSidebarItem noBadge(QStringLiteral("gearshape"), QStringLiteral("General"));
    showAtHint(noBadge, 220);
    EXPECT_TRUE(noBadge.badgeRect().isEmpty());
    EXPECT_LT(noBadge.sizeHint().width(), item.sizeHint().width()) << "no room kept for a badge";
    // With no badge the title may run up to the padding of 10 at the right, which is 210 in a
    // width of 220.
    EXPECT_EQ(noBadge.titleRect().right(), 220 - 10);
    test::render(noBadge, QStringLiteral("sidebar-no-badge"), PMTheme::panel);
}

} // namespace
