/*
 * Checks the grid of options from which a window command or system control is picked, and the
 * lists that fill it. windowActionOptions and systemActionOptions take a description of the
 * desktop and return the options with their titles and, where a command cannot run, the reason.
 * The grid turns these into tiles, dims and blocks the unavailable ones and names them in a note.
 * Clicks only emit optionSelected; the selection itself follows setSelectedID, so the tests check
 * the two separately.
 */
#include "design/PMText.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/DesktopCommands.h"
#include "editor/OptionGrid.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace pm {
namespace {

// Shows a widget offscreen at a width, at the height its layout asks for.
void showAt(QWidget& widget, int width)
{
    // With this attribute show() lays the widget out and makes it count as visible without putting
    // a window on screen, which the later isVisible checks on the note rely on.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    // heightForWidth gives -1 for a widget whose height does not depend on its width; the size
    // hint is used then.
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height());
}

TEST(OptionGrid, TilesFillThreeColumnsAndOnlyTheCallerSelects)
{
    // KDE has both overviews: every command can be chosen.
    OptionGrid grid(QStringLiteral("Window command"), windowActionOptions({QStringLiteral("KDE"), true}));
    showAt(grid, 480);
    // Eleven tiles make rows of 3, 3, 3 and 2, so index 3 starts the second row and index 6 the
    // third.
    ASSERT_EQ(grid.tiles().size(), 11u);
    EXPECT_EQ(grid.caption()->text(), QStringLiteral("WINDOW COMMAND"));
    EXPECT_EQ(grid.tiles()[6]->option().id, QStringLiteral("missionControl"));
    EXPECT_EQ(grid.tiles()[6]->text(), QStringLiteral("Overview")) << "the host's name for it";
    EXPECT_EQ(grid.note(), nullptr);

    // Rows of three, 8 apart, columns of equal width.
    const QRect a = grid.tiles()[0]->geometry();
    const QRect b = grid.tiles()[1]->geometry();
    const QRect d = grid.tiles()[3]->geometry();
    // The right and bottom of a QRect lie inside it, so the gap is the difference less one: a tile
    // ending at 99 and a neighbour starting at 108 are 8 apart.
    EXPECT_EQ(b.left() - a.right() - 1, 8);
    EXPECT_EQ(d.top() - a.bottom() - 1, 8);
    EXPECT_EQ(d.left(), a.left());
    // Widths are whole pixels, and what remains after the gaps need not divide by three, so
    // columns may differ by one.
    EXPECT_NEAR(a.width(), b.width(), 1);
    EXPECT_EQ(a.height(), d.height());
    EXPECT_EQ(a.top() - grid.caption()->geometry().bottom() - 1, 8) << "caption 8 above the grid";

    grid.setSelectedID(QStringLiteral("missionControl"));
    QSignalSpy selected(&grid, &OptionGrid::optionSelected);
    test::click(*grid.tiles()[1], grid.tiles()[1]->rect().center());
    // Asserted before the emission is read, since indexing an empty spy would be out of bounds.
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toString(), QStringLiteral("minimizeFrontWindow"));
    EXPECT_TRUE(grid.tiles()[6]->isSelected()) << "a click selects nothing by itself";
    EXPECT_FALSE(grid.tiles()[1]->isSelected());

    const QImage image = test::render(grid, QStringLiteral("editor-option-grid"), PMTheme::card);
    const QRect sel = grid.tiles()[6]->geometry();
    const QRect plain = grid.tiles()[7]->geometry();
    // Fills, sampled right of the title where only the tile's fill shows.
    EXPECT_COLOR_NEAR(
        image.pixelColor(sel.right() - 6, sel.center().y()), test::composite(PMTheme::accentSoft, PMTheme::card), 3);
    EXPECT_COLOR_NEAR(image.pixelColor(plain.right() - 6, plain.center().y()), PMTheme::field, 3);
    // The selected symbol is accent, the others secondary.
    auto hasColor = [&](QRect r, const QColor& c) {
        // Looks only at the 18 columns from left + 10, where the symbol is drawn, so the title's
        // colour cannot satisfy the search.
        for (int x = r.left() + 10; x < r.left() + 28; ++x)
            for (int y = r.top() + 4; y < r.bottom() - 4; ++y)
                if (test::colorDistance(image.pixelColor(x, y), c) < 30)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColor(sel, PMTheme::accent));
    EXPECT_FALSE(hasColor(plain, PMTheme::accent));

    // An id that matches nothing selects nothing; clicks still report.
    grid.setSelectedID(QStringLiteral("MissionControl"));
    // IDs are matched with their case: "MissionControl" is not "missionControl". The unknown ID
    // also clears the earlier selection instead of leaving it in place.
    for (OptionTile* tile : grid.tiles())
        EXPECT_FALSE(tile->isSelected());
    test::click(*grid.tiles()[10], grid.tiles()[10]->rect().center());
    // The spy still holds the first click, so the newest emission is read with last().
    EXPECT_EQ(selected.last()[0].toString(), QStringLiteral("prevDesktop"));
}

TEST(OptionGrid, HoverFillsTheTileAndLongTitlesStayOnOneLine)
{
    // Each option is given as ID, title and icon; its unavailable text is left empty, which means
    // it can be chosen.
    std::vector<OptionItem> options = {{QStringLiteral("a"), QStringLiteral("Short"), QStringLiteral("link")},
        {QStringLiteral("b"), QStringLiteral("A title far too long to fit in a narrow cell of the grid"),
            QStringLiteral("folder")}};
    // The last argument sets two columns instead of the three used elsewhere, and the width of 260
    // makes the cells too narrow for the second title.
    OptionGrid grid(QStringLiteral("Options"), options, 2);
    showAt(grid, 260);
    OptionTile* longTile = grid.tiles()[1];
    EXPECT_EQ(longTile->height(), grid.tiles()[0]->height()) << "one line, cut off";
    // Confirms that the tile really is narrower than it would like to be; otherwise the equal
    // heights above would prove nothing about cutting the title.
    EXPECT_LT(longTile->width(), longTile->sizeHint().width());

    test::hover(*grid.tiles()[0], {20, 10});
    EXPECT_TRUE(grid.tiles()[0]->isHovered());
    const QImage hovered = test::render(grid, QStringLiteral("editor-option-grid-hover"), PMTheme::card);
    const QRect h = grid.tiles()[0]->geometry();
    // Sampled close to the right edge, past the end of the short title, so that only the fill is
    // measured.
    EXPECT_COLOR_NEAR(hovered.pixelColor(h.right() - 6, h.center().y()), PMTheme::raised, 3);
    test::leave(*grid.tiles()[0]);
    EXPECT_FALSE(grid.tiles()[0]->isHovered());
}

TEST(OptionGrid, CommandsThisDesktopLacksAreMarkedAndNotChosenButAStoredOneStays)
{
    // A window manager without a desktop shell: no overview of any kind.
    OptionGrid grid(QStringLiteral("Window command"), windowActionOptions({QStringLiteral("openbox"), true}));
    // Setting the selection directly succeeds for a command the desktop lacks, just as loading a
    // stored phrase must; only a click is refused.
    grid.setSelectedID(QStringLiteral("missionControl")); // a stored phrase's
    showAt(grid, 480);
    OptionTile* overview = grid.tiles()[6];
    OptionTile* windows = grid.tiles()[7];
    EXPECT_EQ(windows->option().id, QStringLiteral("appExpose"));
    for (OptionTile* tile : {overview, windows}) {
        EXPECT_FALSE(tile->option().unavailable.isEmpty());
        EXPECT_TRUE(tile->toolTip().contains(QStringLiteral("Not available on this desktop")));
        EXPECT_TRUE(tile->accessibleDescription().contains(QStringLiteral("Not available")));
    }
    EXPECT_TRUE(overview->isSelected()) << "the stored command stays";
    EXPECT_TRUE(grid.tiles()[8]->option().unavailable.isEmpty()) << "showing the desktop works anywhere";
    ASSERT_NE(grid.note(), nullptr);
    EXPECT_TRUE(grid.note()->isVisible());
    // The note lists the missing commands by their displayed titles, in tile order, not by their
    // IDs.
    EXPECT_TRUE(grid.note()->text().startsWith(QStringLiteral("Not on this desktop: Overview, App Exposé.")));

    QSignalSpy selected(&grid, &OptionGrid::optionSelected);
    test::click(*windows, windows->rect().center());
    EXPECT_EQ(selected.count(), 0) << "a command the desktop lacks is not chosen";
    test::click(*grid.tiles()[8], grid.tiles()[8]->rect().center());
    // The spy stays at zero for the blocked tile and reaches one here, which shows that clicks do
    // arrive and the first was really refused.
    EXPECT_EQ(selected.count(), 1);

    const QImage image = test::render(grid, QStringLiteral("editor-option-grid-unavailable"), PMTheme::card);
    // The title of a missing command is dimmed: no text of the primary colour in it.
    auto hasColor = [&](QRect r, const QColor& c) {
        // Starts at left + 28, just after the symbol, so only the title is searched. The same
        // search must succeed on an available tile, which shows that it can find the primary
        // colour at all.
        for (int x = r.left() + 28; x < r.right() - 4; ++x)
            for (int y = r.top() + 4; y < r.bottom() - 4; ++y)
                if (test::colorDistance(image.pixelColor(x, y), c) < 40)
                    return true;
        return false;
    };
    EXPECT_FALSE(hasColor(windows->geometry(), PMTheme::textPrimary));
    EXPECT_TRUE(hasColor(grid.tiles()[8]->geometry(), PMTheme::textPrimary));

    // The system controls: the search by its host name; GNOME has no force-quit chord.
    const auto controls = systemActionOptions({QStringLiteral("GNOME"), true});
    const auto spotlight = std::find_if(
        controls.begin(), controls.end(), [](const OptionItem& o) { return o.id == QStringLiteral("spotlight"); });
    // Asserted first because the iterator is dereferenced next, and the end iterator points at no
    // option. The ID stays "spotlight" whatever title the desktop gives it.
    ASSERT_NE(spotlight, controls.end());
    EXPECT_EQ(spotlight->title, QStringLiteral("Search"));
    EXPECT_TRUE(spotlight->unavailable.isEmpty());
    const auto forceQuit = std::find_if(
        controls.begin(), controls.end(), [](const OptionItem& o) { return o.id == QStringLiteral("forceQuit"); });
    ASSERT_NE(forceQuit, controls.end());
    EXPECT_FALSE(forceQuit->unavailable.isEmpty());
}

// GNOME on Wayland gives no program its windows: only the commands its shell
// has a chord for are offered; the note says where the others are missing.
TEST(OptionGrid, OnGnomeWaylandOnlyTheShellsChordsAreOffered)
{
    // The third value is the reason the desktop gives no access to windows. The options show it as
    // a sentence, with a capital and a full stop; appExpose may carry a different reason.
    const auto options
        = windowActionOptions({QStringLiteral("GNOME"), true, QStringLiteral("not available on GNOME Wayland")});
    QStringList offered, missing;
    for (const OptionItem& o : options) {
        (o.unavailable.isEmpty() ? offered : missing) << o.id;
        if (!o.unavailable.isEmpty())
            EXPECT_TRUE(o.unavailable == QStringLiteral("Not available on GNOME Wayland.")
                || o.id == QStringLiteral("appExpose"))
                << o.id.toStdString() << ": " << o.unavailable.toStdString();
    }
    // Both lists keep the order of the options, and together they hold all eleven, so a command
    // that changes sides or position fails one of the comparisons.
    EXPECT_EQ(offered,
        QStringList({"minimizeFrontWindow", "closeFrontWindow", "missionControl", "nextDesktop", "prevDesktop"}));
    EXPECT_EQ(
        missing, QStringList({"hideFrontApp", "unminimizeLast", "hideOthers", "showAll", "appExpose", "showDesktop"}));

    OptionGrid grid(QStringLiteral("Window command"), options);
    showAt(grid, 480);
    // The grid has a note only when something is missing: with every command available, as in the
    // KDE case, this pointer is null.
    ASSERT_NE(grid.note(), nullptr);
    EXPECT_TRUE(grid.note()->isVisible());
    test::render(grid, QStringLiteral("editor-option-grid-gnome-wayland"), PMTheme::card);
}

TEST(OptionGrid, SystemControlsAreOfferedInPickerOrder)
{
    const auto options = systemActionOptions({QStringLiteral("GNOME"), true});
    // Count, first and last are fixed here, so adding a control or moving either end of the list
    // means changing this test too.
    ASSERT_EQ(options.size(), 27u);
    EXPECT_EQ(options.front().id, QStringLiteral("volumeUp"));
    EXPECT_EQ(options.back().id, QStringLiteral("cycleWindows"));
    for (const OptionItem& o : options) {
        EXPECT_FALSE(o.title.isEmpty()) << o.id.toStdString();
        EXPECT_FALSE(o.icon.isEmpty()) << o.id.toStdString();
    }
}

} // namespace
} // namespace pm
