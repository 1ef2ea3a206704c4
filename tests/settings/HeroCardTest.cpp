// The listening card on the coordinator of fakes: its two looks, the button
// and the shortcuts through the coordinator, and the level feed.

#include "SettingsHarness.h"
#include "design/Theme.h"
#include "hud/SiriEqualizer.h"
#include "settings/ListeningHeroCard.h"
#include "settings/SettingsRootView.h"

#include <QtTest/QTest>

namespace pm::test {
namespace {

// Opens the whole settings window rather than the card alone, so clicks and keys take the route
// through the window to the coordinator and its fake engine.
class HeroCardTest : public SettingsHarness {
protected:
    // The order counts: make() comes before the coordinator is used, and listening is stopped
    // before the view is built, so the card's first look is the paused one.
    std::unique_ptr<SettingsRootView> open()
    {
        make();
        coordinator->stopListening(); // the harness's coordinator starts listening at launch
        auto view = std::make_unique<SettingsRootView>(context());
        view->show();
        focus(*view);
        pump();
        return view;
    }
    // Renders the whole view and cuts the card out of it, so pixel positions in the result count
    // from the card's own top left corner.
    QImage card(SettingsRootView& view, const QString& name)
    {
        ListeningHeroCard* hero = view.heroCard();
        // Past the spring of the state change.
        QTest::qWait(700);
        const QImage all = render(view, name);
        return all.copy(QRect(hero->mapTo(&view, QPoint(0, 0)), hero->size()));
    }
};

TEST_F(HeroCardTest, PausedAndListeningLooksFollowTheCoordinator)
{
    const auto view = open();
    ListeningHeroCard* hero = view->heroCard();
    ASSERT_FALSE(coordinator->isListening());
    EXPECT_EQ(hero->statusText(), "PAUSED");
    EXPECT_EQ(hero->hintText(), "Start to begin");
    EXPECT_EQ(hero->button()->text(), "Start");
    EXPECT_EQ(hero->button()->toolTip(), "Start listening (Ctrl+Shift+L)");
    EXPECT_EQ(hero->equalizer()->amplitude(), 0.0F);
    EXPECT_EQ(hero->statusPanel()->height(), ListeningHeroCard::panelHeight);
    EXPECT_EQ(hero->equalizer()->size(), QSize(120, 30));
    const QRect panel(hero->statusPanel()->mapTo(view.get(), QPoint(0, 0)), hero->statusPanel()->size());
    EXPECT_EQ(panel.left(), 12);
    // QRect's right() is the last pixel inside, left + width - 1: a margin of 12 in a column of
    // 240 ends the panel at 227.
    EXPECT_EQ(panel.right(), 240 - 12 - 1);
    QImage paused = card(*view, QStringLiteral("settings-hero-paused"));
    // geometry() is relative to the button's parent. Using it on the cropped image relies on that
    // parent having the card's origin.
    const QPoint buttonCentre = hero->button()->geometry().center();
    // The start button lies on the accent gradient: pink at its leading side.
    const QColor start = paused.pixelColor(hero->button()->geometry().left() + 14, buttonCentre.y());
    // A margin instead of an exact colour, since the fill is a gradient: with green at 90, red
    // must be 131 or more.
    EXPECT_GT(start.red(), start.green() + 40) << start.name().toStdString();

    QTest::mouseClick(hero->button(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(coordinator->isListening()) << "the button went through the coordinator";
    EXPECT_TRUE(engine->running);
    EXPECT_EQ(hero->statusText(), "LISTENING");
    EXPECT_EQ(hero->hintText(), "Say a phrase");
    EXPECT_EQ(hero->button()->text(), "Stop");
    EXPECT_EQ(hero->button()->toolTip(), "Stop listening (Ctrl+Shift+S)");
    const QImage listening = card(*view, QStringLiteral("settings-hero-listening"));
    // Sampled at the same inset as the paused look. The left edge is read again because the
    // button's text has changed since.
    EXPECT_COLOR_NEAR(
        listening.pixelColor(hero->button()->geometry().left() + 14, buttonCentre.y()), PMTheme::raised, 3);

    // Stopped from elsewhere (the tray, the global shortcut): the card follows.
    coordinator->stopListening();
    pump();
    EXPECT_EQ(hero->statusText(), "PAUSED");
    EXPECT_EQ(hero->button()->text(), "Start");
}

// Start pressed with the microphone gone: the card says so where the user
// pressed, the whole reason in its tip and for the screen reader.
TEST_F(HeroCardTest, AStartThatCannotListenSaysWhyOnTheCard)
{
    const auto view = open();
    ListeningHeroCard* hero = view->heroCard();
    // Plain fields of the fake, set after the window is open and without any signal, so the reason
    // has to reach the card through the press on Start.
    permissions.microphone = PermissionStatus::restricted;
    permissions.microphoneMissing = QStringLiteral("No microphone found — connect one, then press Start.");
    QTest::mouseClick(hero->button(), Qt::LeftButton);
    pump();
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_EQ(hero->statusText(), "PAUSED");
    // The card shows the part of the reason before the dash; the tip and the accessible
    // description carry the whole string.
    EXPECT_EQ(hero->hintText(), "No microphone found");
    EXPECT_EQ(hero->hint()->toolTip(), permissions.microphoneMissing);
    EXPECT_EQ(hero->hint()->accessibleDescription(), permissions.microphoneMissing);
    card(*view, QStringLiteral("settings-hero-no-microphone"));

    // Plugged in: the next look clears it, and Start listens.
    permissions.microphone = PermissionStatus::granted;
    // Setting the field announces nothing, so the refresh is what brings the news. No pump()
    // follows it: the hint must change within the call.
    coordinator->permissionManager().refresh();
    EXPECT_EQ(hero->hintText(), "Start to begin");
    QTest::mouseClick(hero->button(), Qt::LeftButton);
    pump();
    EXPECT_TRUE(coordinator->isListening());
}

// In each state the shortcut of the other state is covered too, so a key that merely toggled
// listening would fail here. The keys go S, L, L, S, and the expected states are paused,
// listening, listening, paused.
TEST_F(HeroCardTest, EachShortcutWorksOnlyInItsState)
{
    const auto view = open();
    QWidget* window = view.get();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    pump();
    EXPECT_FALSE(coordinator->isListening()) << "Ctrl+Shift+S does nothing while paused";
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    pump();
    EXPECT_TRUE(coordinator->isListening());
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    pump();
    EXPECT_TRUE(coordinator->isListening()) << "Ctrl+Shift+L does nothing while listening";
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    pump();
    EXPECT_FALSE(coordinator->isListening());
}

TEST_F(HeroCardTest, TheLevelsComeThrottledWhileListeningAndTheBarsRestWhenPaused)
{
    const auto view = open();
    ListeningHeroCard* hero = view->heroCard();
    // Checked while still paused: the card follows the levels because it is shown, not because the
    // coordinator listens.
    EXPECT_TRUE(hero->isFollowingLevels());
    coordinator->startListening();
    pump();
    emit engine->amplitudeChanged(0.6F);
    // The level arrives through a throttle, so it is waited for. It must then equal the emitted
    // value exactly, with no smoothing on the way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hero->amplitude() == 0.6F; }, 2000));
    EXPECT_EQ(hero->equalizer()->amplitude(), 0.6F);
    // 0.605 is only 0.005 away from 0.6. The wait gives a throttled update time to arrive, so an
    // unchanged value means it was dropped and not merely late.
    emit engine->amplitudeChanged(0.605F);
    QTest::qWait(300);
    EXPECT_EQ(hero->amplitude(), 0.6F) << "a move of 0.01 or less is no change";

    coordinator->stopListening();
    pump();
    // The card's level and the one the bars are drawn with are separate values: pausing sets the
    // second to 0 and leaves the first at 0.6.
    EXPECT_EQ(hero->equalizer()->amplitude(), 0.0F) << "paused bars are drawn at 0";
    EXPECT_EQ(hero->amplitude(), 0.6F) << "the card keeps its last level";

    view->hide();
    EXPECT_FALSE(hero->isFollowingLevels()) << "no feed while the card is not shown";
}

} // namespace
} // namespace pm::test
