#include "EditorFakes.h"
#include "design/AnimationClock.h"
#include "design/PMButton.h"
#include "design/RenderSupport.h"
#include "design/Theme.h"
#include "editor/PhraseDemo.h"
#include "editor/SaveConfirmation.h"
#include "editor/SheetWidgets.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace pm {
namespace {

ActionFormState shortcutStep()
{
    ActionFormState f;
    f.kind = ActionKind::shortcut;
    f.keyCode = 45; // N
    f.modifiers = ModifierSet::command();
    return f;
}
ActionFormState windowStep()
{
    ActionFormState f;
    f.kind = ActionKind::windowAction;
    f.windowAction = WindowAction::showDesktop;
    return f;
}
ActionFormState waitStep()
{
    ActionFormState f;
    f.kind = ActionKind::wait;
    f.waitMs = 800;
    return f;
}

std::chrono::milliseconds pass(int characters, int steps) { return DemoTimeline::passDuration(characters, steps); }

// The status mark's ring, on its leading edge, of row `i` drawn unscaled.
QPoint ringPixel(const PhraseDemo& demo, int i)
{
    const QRectF r = demo.stepRowRect(i);
    return QPoint(int(r.right() - 14 - 22 + 1.5), int(r.center().y()));
}

TEST(SaveConfirmation, ShowsTheCheckMarkThenTheDemonstrationThenClose)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    const QString trigger = QStringLiteral("hello world"); // 11 characters
    SaveConfirmation screen(trigger, {shortcutStep()}, clock.manualClock(), nullptr, &clock);
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.resize(780, 720);
    screen.show();
    QSignalSpy closed(&screen, &SaveConfirmation::closeRequested);

    screen.reveal();
    EXPECT_NEAR(screen.ringScale(0), 0.1, 1e-6) << "the rings burst out of the mark";
    clock.advance(1000ms);
    EXPECT_EQ(screen.screen(), SaveConfirmation::Screen::ready);
    EXPECT_NEAR(screen.checkScale(), 1, 0.02);
    EXPECT_NEAR(screen.ringScale(2), 1, 0.05);
    const QImage ready = test::render(screen, QStringLiteral("editor-confirmation-ready"), PMTheme::windowBackground);
    // The badge is centred in a 200 high frame over the two lines of text.
    int firstGreenRow = -1;
    for (int y = 0; y < ready.height() && firstGreenRow < 0; ++y) {
        if (test::colorDistance(ready.pixelColor(390, y), PMTheme::windowBackground) > 8)
            firstGreenRow = y;
    }
    ASSERT_GT(firstGreenRow, 0);
    const int cy = firstGreenRow + 90; // the outer ring is 180 across
    EXPECT_COLOR_NEAR(ready.pixelColor(390 + 89, cy),
        test::composite(palette::withAlpha(PMTheme::green, 0.2), PMTheme::windowBackground), 12);
    EXPECT_COLOR_NEAR(ready.pixelColor(390 - 30, cy - 25), PMTheme::green, 40) << "the green disc";
    // The soft disc around it, under the green disc's glow: greener than the
    // window, far from the disc's own green.
    const QColor soft = ready.pixelColor(390 - 52, cy);
    EXPECT_GT(soft.green(), PMTheme::windowBackground.green() + 20);
    EXPECT_LT(soft.green(), PMTheme::green.green() - 60);
    EXPECT_EQ(
        SaveConfirmation::subtitleText(), QStringLiteral("Your phrase is live. Speak it anywhere on your computer."));
    // Text below the badge, none of the demonstration yet.
    bool text = false;
    for (int x = 200; x < 580 && !text; ++x)
        text = ready.pixelColor(x, cy + 100 + 18 + 12).lightness() > 120;
    EXPECT_TRUE(text) << "the title under the badge";

    clock.advance(100ms);
    ASSERT_EQ(screen.screen(), SaveConfirmation::Screen::demo);
    PhraseDemo& demo = *screen.demo();
    EXPECT_TRUE(demo.isVisible());
    clock.advance(2 * pass(11, 1) - 1ms);
    EXPECT_FALSE(demo.closeButton()->isVisible()) << "Close only after both passes";
    clock.advance(1ms);
    EXPECT_EQ(demo.state().phase, DemoPhase::done);
    ASSERT_TRUE(demo.closeButton()->isVisible());
    clock.advance(1000ms);
    test::render(screen, QStringLiteral("editor-confirmation-done"), PMTheme::windowBackground);
    const QRect close = demo.closeButton()->geometry();
    EXPECT_GT(close.top(), demo.stepRowRect(0).bottom() + 22) << "below the rows with its extra space";
    test::click(*demo.closeButton(), demo.closeButton()->rect().center());
    EXPECT_EQ(closed.count(), 1);
}

TEST(PhraseDemo, StandsAloneTypesTheTriggerWithACursorAndLightsTheStepsInTurn)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    const QString trigger = QStringLiteral("desk mode");
    PhraseDemo demo(trigger, {shortcutStep(), windowStep(), waitStep()}, clock.manualClock(), nullptr, &clock);
    demo.setAttribute(Qt::WA_DontShowOnScreen);
    demo.resize(780, 720);
    demo.show();
    QSignalSpy finished(&demo, &PhraseDemo::finished);
    demo.start();

    clock.advance(4 * 55ms);
    EXPECT_EQ(demo.typedText(), QStringLiteral("desk"));
    EXPECT_TRUE(demo.showsCursor());
    EXPECT_FLOAT_EQ(demo.meterAmplitude(), 0.25f);
    const double partWidth = demo.triggerRowRect().width();
    const QImage typing = test::render(demo, QStringLiteral("editor-demo-typing"), PMTheme::windowBackground);
    // The cursor stands right after the typed text, in the accent.
    const QRectF pill = demo.triggerRowRect();
    bool cursor = false;
    for (int x = int(pill.right()) - 22 - 12; x < int(pill.right()) - 22 + 2 && !cursor; ++x) {
        for (int y = int(pill.top()) + 16; y < int(pill.bottom()) - 16 && !cursor; ++y)
            cursor = test::colorDistance(typing.pixelColor(x, y), PMTheme::accent) < 60;
    }
    EXPECT_TRUE(cursor);
    EXPECT_COLOR_NEAR(typing.pixelColor(int(pill.left()) + 3, int(pill.center().y())), PMTheme::card, 3);

    // The second of three steps fires: highlighted and grown, the first
    // ticked, the third a faint ring without a tick.
    const auto firing = (10 * 55ms) + 300ms + 500ms;
    clock.advance(firing + 650ms + 600ms - 4 * 55ms);
    ASSERT_EQ(demo.state().phase, DemoPhase::firing);
    ASSERT_EQ(demo.state().stepIndex, 1);
    EXPECT_FALSE(demo.showsCursor());
    EXPECT_EQ(demo.typedText(), trigger);
    EXPECT_GT(demo.triggerRowRect().width(), partWidth);
    EXPECT_FLOAT_EQ(demo.meterAmplitude(), 0.12f);
    EXPECT_NEAR(demo.stepRowScale(1), 1.02, 0.002);
    EXPECT_NEAR(demo.stepRowScale(0), 1.0, 0.002);
    EXPECT_NEAR(demo.stepRowScale(2), 1.0, 0.002);
    EXPECT_LE(demo.stepRowRect(0).width(), PhraseDemo::maxRowWidth);
    const QImage image = test::render(demo, QStringLiteral("editor-demo-firing"), PMTheme::windowBackground);
    auto fillOf = [&](int i) {
        const QRectF r = demo.stepRowRect(i);
        return image.pixelColor(int(r.center().x()) + 60, int(r.bottom()) - 4);
    };
    EXPECT_COLOR_NEAR(fillOf(0), PMTheme::card, 3);
    EXPECT_COLOR_NEAR(fillOf(1), test::composite(PMTheme::accentSoft, PMTheme::windowBackground), 3);
    EXPECT_COLOR_NEAR(fillOf(2), PMTheme::card, 3);
    EXPECT_COLOR_NEAR(image.pixelColor(ringPixel(demo, 0)), PMTheme::green, 40) << "ticked";
    EXPECT_COLOR_NEAR(image.pixelColor(ringPixel(demo, 2)),
        test::composite(palette::withAlpha(PMTheme::green, 0.2), PMTheme::card), 20)
        << "faint";
    const QRectF third = demo.stepRowRect(2);
    const QColor tickSpot = image.pixelColor(int(third.right() - 14 - 11), int(third.center().y()) + 1);
    EXPECT_LT(test::colorDistance(tickSpot, PMTheme::card), 30) << "no tick on the third";

    // Between the passes every step is ticked for 600 ms; then typing again.
    clock.advance(1000ms); // 300 ms into the pause after the last step
    ASSERT_EQ(demo.state().phase, DemoPhase::firing);
    ASSERT_EQ(demo.state().stepIndex, 3);
    const QImage between = test::render(demo, QStringLiteral("editor-demo-between"), PMTheme::windowBackground);
    for (int i = 0; i < 3; ++i)
        EXPECT_COLOR_NEAR(between.pixelColor(ringPixel(demo, i)), PMTheme::green, 40) << "row " << i;
    clock.advance(299ms);
    EXPECT_EQ(demo.state().phase, DemoPhase::firing);
    clock.advance(1ms);
    EXPECT_EQ(demo.state().phase, DemoPhase::typing);
    EXPECT_EQ(demo.state().loopCount, 1);
    EXPECT_EQ(finished.count(), 0);
    clock.advance(pass(9, 3));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(demo.closeButton()->isVisible());

    demo.setShowsCloseButton(false); // onboarding's use
    EXPECT_FALSE(demo.closeButton()->isVisible());
}

// The rows draw the step's number badge and icon as the sheet's pages do:
// an application step shows the catalog's icon for its entry, a command step
// its command's tile.
// However many steps a phrase has, the demonstration's Close button stays
// inside the editor's 720-point window: rows compress, then the list scrolls.
TEST(PhraseDemo, CloseStaysReachableWithManySteps)
{
    for (const int steps : {1, 6, 7, 8, 12, 40}) {
        SCOPED_TRACE(steps);
        ManualAnimationClock clock;
        ScopedAnimationClock scoped(clock);
        std::vector<ActionFormState> forms;
        for (int i = 0; i < steps; ++i)
            forms.push_back(i % 2 ? windowStep() : waitStep());
        PhraseDemo demo(QStringLiteral("good night"), forms, clock.manualClock(), nullptr, &clock);
        demo.setAttribute(Qt::WA_DontShowOnScreen);
        demo.resize(780, 720);
        demo.show();
        demo.start();
        // The step that fires is in view while it fires.
        clock.advance(11 * 55ms + 300ms + 500ms);
        for (int i = 0; i < steps; ++i) {
            ASSERT_EQ(demo.state().stepIndex, i);
            EXPECT_TRUE(demo.stepListRect().contains(demo.stepRowRect(i))) << "step " << i << " fires out of view";
            clock.advance(650ms);
        }
        clock.advance(2 * pass(10, steps));
        ASSERT_EQ(demo.state().phase, DemoPhase::done);
        const QRect close = demo.closeButton()->geometry();
        ASSERT_TRUE(demo.closeButton()->isVisible());
        EXPECT_TRUE(demo.rect().contains(close)) << "Close is inside the window";
        EXPECT_GE(close.top(), demo.stepListRect().bottom()) << "and under the list";
        for (int i = 0; i + 1 < steps; ++i)
            EXPECT_LE(demo.stepRowRect(i).bottom(), demo.stepRowRect(i + 1).top()) << "rows never overlap";
        const double rowHeight = demo.stepRowRect(0).height();
        EXPECT_GE(rowHeight, 44) << "compressed rows keep their content";
        if (steps <= 6)
            EXPECT_EQ(rowHeight, 64) << "rows that fit keep their full height";
        if (steps == 8 || steps == 40)
            test::render(demo, QStringLiteral("editor-demo-steps-%1").arg(steps), PMTheme::windowBackground);
        if (steps >= 12) {
            const double before = demo.stepListOffset();
            QWheelEvent wheel(QPointF(390, 400), demo.mapToGlobal(QPointF(390, 400)), {}, {0, 120}, Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&demo, &wheel);
            EXPECT_NE(demo.stepListOffset(), before) << "the wheel scrolls a list longer than the window";
            EXPECT_TRUE(demo.rect().contains(demo.closeButton()->geometry()));
        } else {
            EXPECT_EQ(demo.stepListOffset(), 0) << "a list that fits does not scroll";
        }
    }
}

TEST(PhraseDemo, RowsDrawTheSheetsBadgeAndStepIcon)
{
    ManualAnimationClock clock;
    ScopedAnimationClock scoped(clock);
    QTemporaryDir dir;
    const QString iconPath = dir.filePath(QStringLiteral("calc.png"));
    QImage solid(64, 64, QImage::Format_ARGB32);
    solid.fill(QColor(0x20, 0xA0, 0x40));
    ASSERT_TRUE(solid.save(iconPath));
    test::FakeApplications apps({{QStringLiteral("org.example.Calc"), QStringLiteral("Calc")}});
    apps.setIcon(QStringLiteral("org.example.Calc"), iconPath);
    ActionFormState app;
    app.kind = ActionKind::openApp;
    app.bundleID = QStringLiteral("org.example.Calc");

    PhraseDemo demo(QStringLiteral("calc"), {app, windowStep()}, clock.manualClock(), nullptr, &clock, &apps);
    demo.setAttribute(Qt::WA_DontShowOnScreen);
    demo.resize(780, 720);
    demo.show();
    const QImage image = test::render(demo, QStringLiteral("editor-demo-icons"), PMTheme::windowBackground);

    // The same pieces as the pages build them, drawn on the row's card colour.
    QWidget host;
    QWidget* badge = stepNumberBadge(1, true, &host);
    QWidget* appIcon = stepIcon(app, &apps, &host);
    QWidget* tile = stepIcon(windowStep(), &apps, &host);
    // Each piece drawn at the row's own (maybe fractional) place on the
    // card colour, then compared pixel by pixel with the demonstration.
    auto compare = [&](QWidget& piece, QPointF at, const char* what) {
        const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
        QImage drawn(piece.size() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(PMTheme::card);
        {
            QPainter p(&drawn);
            p.translate(at - QPointF(whole));
            piece.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        test::saveRender(drawn, QStringLiteral("editor-piece-%1").arg(QString::fromLatin1(what).replace(' ', '-')));
        int worst = 0;
        // The piece's inside: its outer pixel ring meets the row's fill.
        for (int y = 2; y < piece.height() - 2; ++y)
            for (int x = 2; x < piece.width() - 2; ++x)
                worst = std::max(
                    worst, test::colorDistance(drawn.pixelColor(x, y), image.pixelColor(whole.x() + x, whole.y() + y)));
        EXPECT_LE(worst, 3) << what;
    };
    // Row 1 (the window step): the badge (with its shadow's room of 5) and
    // the command's tile.
    const QRectF second = demo.stepRowRect(1);
    const double cy = second.center().y();
    compare(*badge, QPointF(second.left() + 14 - 5, cy - 13 - 5), "badge");
    compare(*tile, QPointF(second.left() + 14 + 26 + 12, cy - 18), "command tile");
    // Row 0: the application's own icon, from the catalog.
    const QRectF first = demo.stepRowRect(0);
    const QPointF iconAt(first.left() + 14 + 26 + 12, first.center().y() - 18);
    compare(*appIcon, iconAt, "application icon");
    EXPECT_COLOR_NEAR(image.pixelColor((iconAt + QPointF(18, 18)).toPoint()), QColor(0x20, 0xA0, 0x40), 2);
}

} // namespace
} // namespace pm
