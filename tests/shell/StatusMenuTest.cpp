/*
 * Checks StatusMenu on its own, without a delegate or coordinator. Two inputs drive it:
 * setListening decides the title of the toggle item, and setState decides the symbol and the tray
 * icon. In the other direction, triggering an item only emits a request signal for its owner to
 * act on. The icon and the opened menu are also judged by their rendered pixels, because a correct
 * symbol name does not prove that anything readable is drawn.
 */
#include "design/RenderSupport.h"
#include "shell/StatusMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace pm {
namespace {

// Separators become "---", so one list comparison covers the order and the grouping. A new menu
// starts out not listening, hence "Unmute".
TEST(StatusMenu, ItemsInOrderWithTheirShortcuts)
{
    StatusMenu menu;
    QStringList texts;
    for (QAction* a : menu.menu().actions())
        texts << (a->isSeparator() ? QStringLiteral("---") : a->text());
    EXPECT_EQ(texts, (QStringList{"Unmute", "---", "Settings…", "---", "Quit Parlomatic"}));
    EXPECT_EQ(menu.settingsAction().shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(menu.quitAction().shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST(StatusMenu, TheToggleTitleFollowsListening)
{
    StatusMenu menu;
    menu.setListening(true);
    EXPECT_EQ(menu.toggleAction().text(), QStringLiteral("Mute"));
    // A failed engine still counts as listening: the menu still offers Mute.
    menu.setState(SpeechState::error(QStringLiteral("no recogniser")));
    EXPECT_EQ(menu.toggleAction().text(), QStringLiteral("Mute"));
    EXPECT_EQ(menu.currentSymbol(), QStringLiteral("exclamationmark.triangle"));
    // The error state is still set here, so the title changes through the listening flag alone.
    menu.setListening(false);
    EXPECT_EQ(menu.toggleAction().text(), QStringLiteral("Unmute"));
}

TEST(StatusMenu, TheIconFollowsTheSpeechState)
{
    struct Case {
        SpeechState state;
        const char* symbol;
    };
    // A pause is shown by its reason: the user's own and another application's use of the
    // microphone share the slashed wave, while a rate limit has a symbol of its own.
    for (const Case& c : {Case{SpeechState::idle(), "waveform.slash"}, Case{SpeechState::starting(), "waveform"},
             Case{SpeechState::listening(), "waveform"}, Case{SpeechState::restarting(), "waveform"},
             Case{SpeechState::paused(PauseReason::user), "waveform.slash"},
             Case{SpeechState::paused(PauseReason::otherAppUsingMic), "waveform.slash"},
             Case{SpeechState::paused(PauseReason::rateLimited), "waveform.badge.exclamationmark"},
             Case{SpeechState::error(QStringLiteral("x")), "exclamationmark.triangle"},
             Case{SpeechState::needsLocaleDownload(QStringLiteral("en-US"), 0.5), "exclamationmark.triangle"}}) {
        // A new menu for each case, so no icon can be left over from the state before.
        StatusMenu menu;
        menu.setState(c.state);
        EXPECT_EQ(menu.currentSymbol().toStdString(), c.symbol);
        EXPECT_FALSE(menu.trayIcon().icon().isNull());
    }
}

// Each state's icon is coloured, so it shows on a dark panel as on a light
// one: most of its pixels stand apart from both black and white.
TEST(StatusMenu, EveryStatesIconIsColouredAndShowsOnDarkAndLightPanels)
{
    const QColor amber(255, 181, 51), red(241, 80, 80);
    struct Case {
        const char* name;
        SpeechState state;
        QColor disc;
        QColor glyph;
    };
    const QColor dark(10, 10, 12);
    for (const Case& c : {Case{"idle", SpeechState::idle(), amber, dark},
             Case{"paused", SpeechState::paused(PauseReason::user), amber, dark},
             Case{"held back", SpeechState::paused(PauseReason::rateLimited), amber, dark},
             Case{"error", SpeechState::error(QStringLiteral("x")), red, Qt::white}}) {
        StatusMenu menu;
        menu.setState(c.state);
        for (const int side : {16, 24, 48}) {
            const QImage image = menu.trayIcon().icon().pixmap(side).toImage();
            // Only the largest size is saved, with spaces replaced for the file name: "held back"
            // becomes tray-held-back.
            if (side == 48)
                test::saveRender(image, QStringLiteral("tray-%1").arg(QString::fromUtf8(c.name).replace(' ', '-')));
            // QIcon may return a pixmap smaller than asked for, and the loops below read exactly
            // side by side pixels.
            ASSERT_EQ(image.width(), side) << c.name;
            int coloured = 0, discLike = 0, glyphLike = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const QColor p = image.pixelColor(x, y);
                    // Skips the transparent surroundings and the softened edges, whose colours are
                    // blends.
                    if (p.alpha() < 250)
                        continue;
                    // Saturation rules out white and grey, value rules out near-black. Each true
                    // comparison adds one to the count.
                    coloured += p.hsvSaturation() > 100 && p.value() > 100;
                    discLike += test::colorDistance(p, c.disc) < 30;
                    // Towards the glyph's colour, most of the way from the disc's.
                    glyphLike += test::colorDistance(p, c.glyph) < test::colorDistance(p, c.disc);
                }
            // The limits grow with the area. At 16 pixels a side, 256 in all, more than 85 must be
            // coloured, more than 64 close to the disc's colour and more than 8 nearer the
            // glyph's.
            EXPECT_GT(coloured, side * side / 3) << c.name << " at " << side;
            EXPECT_GT(discLike, side * side / 4) << c.name << " at " << side;
            EXPECT_GT(glyphLike, side * side / 30) << c.name << " at " << side << ": the symbol on its disc";
        }
    }
}

// Each trigger must give exactly one signal.
TEST(StatusMenu, ItemsAskWithoutActing)
{
    StatusMenu menu;
    QSignalSpy toggle(&menu, &StatusMenu::toggleListeningRequested);
    QSignalSpy settings(&menu, &StatusMenu::settingsRequested);
    QSignalSpy quit(&menu, &StatusMenu::quitRequested);
    menu.toggleAction().trigger();
    menu.settingsAction().trigger();
    menu.quitAction().trigger();
    EXPECT_EQ(toggle.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

// A left click on the icon is what most users try first; the icon once
// ignored it and only the right click opened the menu.
TEST(StatusMenu, ALeftClickOpensTheMenuInTheDarkLook)
{
    StatusMenu menu;
    // Emitting the icon's own signal stands in for a click, so the test needs no tray host.
    emit menu.trayIcon().activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(menu.menu().isVisible()) << "the tray host opens the context menu itself";
    emit menu.trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(menu.menu().isVisible());
    const QImage shown = menu.menu().grab().toImage();
    test::saveRender(shown, QStringLiteral("tray-menu"));
    // Samples one pixel near the right edge at half height; qGray runs from 0 for black to 255 for
    // white, so below 60 is dark.
    EXPECT_LT(qGray(shown.pixel(shown.width() - 4, shown.height() / 2)), 60) << "not Qt's light default";
    // A second click while the menu is open leaves it open rather than toggling it.
    emit menu.trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(menu.menu().isVisible());
    menu.menu().hide();
}

} // namespace
} // namespace pm
