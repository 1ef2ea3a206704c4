#include "HUDFakes.h"
#include "WaitFor.h"
#include "X11Probe.h"
#include "base/Preferences.h"
#include "design/Theme.h"
#include "hud/HUDStyle.h"
#include "hud/NotchHUDController.h"
#include "hud/NotchHUDPanel.h"
#include "support/X11TestMain.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cstdlib>

namespace pm {
namespace {

using test::waitFor;

// A plain frameless window under the pill that counts the clicks it gets.
class Target final : public QWidget {
public:
    static constexpr QRgb colour = 0xffc83c3c;
    Target() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setWindowTitle(QStringLiteral("below the HUD"));
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor::fromRgb(colour));
        setPalette(p);
        setAutoFillBackground(true);
    }
    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses.append(e->globalPosition().toPoint()); }
};

class HUDX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(probe.desktopReady(test::x11DisplayAnswered()));
        ASSERT_TRUE(probe.hasXTest()) << "the X server lacks XTest";
        test::registerDefaults(prefs, test::hudKeys());

        screen = QGuiApplication::primaryScreen()->geometry();
        // A desktop panel along the top edge is the menu bar: the pill hangs below it.
        menuBar = std::max(QGuiApplication::primaryScreen()->availableGeometry().top() - screen.top(), 0);
        below.setGeometry(screen.center().x() - 400, screen.top(), 800, 300);
        below.show();
        below.activateWindow();
        below.raise();
        ASSERT_TRUE(waitFor([&] { return probe.activeWindow() == below.winId(); })) << "the window manager did "
                                                                                       "not activate the window";
        ASSERT_TRUE(waitFor([&] { return probe.inputFocus() == below.winId(); }));
        // As the program does: the panel asks at each show whether a compositor runs.
        auto services = NotchHUDController::systemServices(prefs, test::hudKeys());
        services.makeSurface = notchHUDPanelFactory(nullptr, [this] { return probe.hasCompositor(); });
        hud = std::make_unique<NotchHUDController>(std::move(services));
    }

    NotchHUDPanel& panel() { return *static_cast<NotchHUDPanel*>(hud->surface()); }
    unsigned long hudWindow() { return panel().windowHandle()->winId(); }
    bool hudShown() { return hud->surface() && probe.isViewable(hudWindow()); }
    bool settledAt(const QRect& r) { return hudShown() && probe.rootGeometry(hudWindow()) == r; }

    test::X11Probe probe;
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
    // Where a pill of `width` belongs: centred at the top of the screen, 56 below its menu bar.
    QRect pillRect(int width = 424) const
    {
        return QRect(screen.left() + (screen.width() - width) / 2, screen.top(), width, menuBar + 56);
    }

    QRect screen;
    int menuBar = 0;
    Target below;
    std::unique_ptr<NotchHUDController> hud;
};

TEST_F(HUDX11Test, TheHUDNeverTakesFocusPassesClicksThroughAndSitsAtTheTopCentre)
{
    const unsigned long focusBefore = probe.inputFocus();
    const unsigned long activeBefore = probe.activeWindow();

    hud->show(QStringLiteral("open terminal"), nullptr);
    const QRect expected = pillRect();
    ASSERT_TRUE(waitFor([&] { return settledAt(expected); }))
        << "HUD at " << probe.rootGeometry(hudWindow()).x() << "," << probe.rootGeometry(hudWindow()).y() << " "
        << probe.rootGeometry(hudWindow()).width() << "x" << probe.rootGeometry(hudWindow()).height();

    // Above the window below it, yet neither focused nor active.
    EXPECT_GT(probe.stackingIndex(hudWindow()), probe.stackingIndex(below.winId()));
    QTest::qWait(200); // give a window manager time to (wrongly) move the focus
    EXPECT_EQ(probe.inputFocus(), focusBefore);
    EXPECT_EQ(probe.activeWindow(), activeBefore);
    EXPECT_EQ(QGuiApplication::focusWindow(), below.windowHandle());

    // How it keeps out of the way: unmanaged, a notification, and no input area at all.
    EXPECT_TRUE(probe.isOverrideRedirect(hudWindow()));
    EXPECT_TRUE(probe.windowTypes(hudWindow()).contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NOTIFICATION")))
        << probe.windowTypes(hudWindow()).join(' ').toStdString();
    EXPECT_EQ(probe.inputShapeRectangles(hudWindow()), 0);

    // A click at its centre reaches the window below.
    const QPoint centre = expected.center();
    probe.click(centre);
    ASSERT_TRUE(waitFor([&] { return !below.presses.isEmpty(); })) << "the click did not pass through";
    EXPECT_EQ(below.presses.first(), centre);
    EXPECT_EQ(probe.inputFocus(), focusBefore);
}

TEST_F(HUDX11Test, EveryStageOnARealDisplay)
{
    const unsigned long focusBefore = probe.inputFocus();
    const QRect base = pillRect();
    auto stageIs = [&](HUDStageKind kind) { return hud->stage().kind() == kind; };
    // The pill's body is drawn: near black at the left end of the body, whatever the compositor.
    auto bodyDrawn = [&] {
        const unsigned long p = probe.pixel(base.topLeft() + QPoint(4, menuBar + 28));
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        return r < 20 && g < 20 && b < 24;
    };

    hud->showState(QStringLiteral("Listening"));
    ASSERT_TRUE(waitFor([&] { return settledAt(base); }));
    ASSERT_TRUE(waitFor(bodyDrawn));
    ASSERT_TRUE(waitFor([&] { return !hudShown() && stageIs(HUDStageKind::idle); })) << "a state closes by itself";

    hud->showHeard(QStringLiteral("what was heard"));
    ASSERT_TRUE(waitFor([&] { return hudShown(); }));
    ASSERT_TRUE(waitFor([&] { return !hudShown(); })) << "a caption closes by itself";

    hud->showMatching(QStringLiteral("open"));
    ASSERT_TRUE(waitFor([&] { return hudShown() && stageIs(HUDStageKind::matching); }));
    hud->show(QStringLiteral("open terminal"), nullptr);
    EXPECT_TRUE(stageIs(HUDStageKind::listening));
    hud->showResult(ActionResult::success());
    EXPECT_TRUE(stageIs(HUDStageKind::success));
    ASSERT_TRUE(waitFor([&] { return hudShown() && bodyDrawn(); }));
    ASSERT_TRUE(waitFor([&] { return !hudShown() && stageIs(HUDStageKind::idle); }));

    hud->show(QStringLiteral("open files"), nullptr);
    hud->showResult(ActionResult::failure(ActionError::appNotInstalled(QStringLiteral("org.gnome.Nautilus"))));
    EXPECT_EQ(hud->stage(), HUDStage::failure(QStringLiteral("App not found")));
    ASSERT_TRUE(waitFor([&] { return hudShown(); }));
    ASSERT_TRUE(waitFor([&] { return stageIs(HUDStageKind::closing); }));
    ASSERT_TRUE(waitFor([&] { return !hudShown() && stageIs(HUDStageKind::idle); }));

    // A wide trigger widens the pill, still centred.
    const QString wide(40, QLatin1Char('m'));
    hud->show(wide, nullptr);
    const int width = static_cast<int>(std::ceil(hudTextWidth(wide, false) + hudRowChrome(HUDStageKind::listening)));
    const int w = std::min(width, 560);
    ASSERT_TRUE(waitFor([&] {
        const QRect r = probe.rootGeometry(hudWindow());
        return hudShown() && r.width() == w && std::abs(r.center().x() - screen.center().x()) <= 1;
    }));
    hud->collapse();
    ASSERT_TRUE(waitFor([&] { return !hudShown(); }));

    EXPECT_EQ(probe.inputFocus(), focusBefore) << "no stage took the focus";
}

// Around the pill the panel is transparent: with a compositing manager the
// window below shows through the rounded corners. Uses the desktop's
// compositor, or starts xcompmgr for the test when there is none.
TEST_F(HUDX11Test, ThePanelIsTransparentAroundThePill)
{
    QProcess compositor;
    const auto stop = qScopeGuard([&] {
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished();
        }
    });
    if (!probe.hasCompositor()) {
        compositor.start(QStringLiteral("xcompmgr"), {});
        ASSERT_TRUE(compositor.waitForStarted()) << "no compositing manager runs and xcompmgr cannot be started "
                                                    "(scripts/install-deps installs it)";
        ASSERT_TRUE(waitFor([&] { return probe.hasCompositor(); }));
    }
    auto rgb = [&](QPoint at) { return QColor::fromRgb(static_cast<QRgb>(probe.pixel(at))); };

    hud->show(QStringLiteral("copy"), nullptr);
    const QRect pill = pillRect();
    ASSERT_TRUE(waitFor([&] { return settledAt(pill); }));
    // Body near black; the corner outside the rounding shows the window below.
    EXPECT_TRUE(waitFor([&] { return rgb(pill.topLeft() + QPoint(4, menuBar + 28)).lightness() < 20; }));
    EXPECT_TRUE(waitFor([&] {
        const QColor c = rgb(pill.bottomLeft() + QPoint(1, -1));
        return c.red() > 150 && c.green() < 100;
    })) << "corner shows "
        << rgb(pill.bottomLeft() + QPoint(1, -1)).name().toStdString();

    // With a compositor the window keeps its full rectangle.
    EXPECT_EQ(probe.boundingShapeContains(hudWindow(), QPoint(0, pill.height() - 1)), true);

    if (compositor.state() != QProcess::NotRunning) {
        compositor.terminate();
        compositor.waitForFinished();
    }
}

// The compositing manager of scripts/ci-services, stopped for a while and
// started again, also when the test fails half-way.
class CompositorOutage {
public:
    CompositorOutage() : m_stopped(run(QStringLiteral("stop-compositor"))) {}
    ~CompositorOutage() { restart(); }
    bool stopped() const { return m_stopped; }
    bool restart()
    {
        if (m_stopped)
            m_stopped = !run(QStringLiteral("start-compositor"));
        return !m_stopped;
    }

private:
    static bool run(const QString& verb)
    {
        QProcess tool;
        tool.start(QStringLiteral(PM_CI_SERVICES), {verb});
        return tool.waitForFinished(20'000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    bool m_stopped;
};

// Without a compositing manager the transparent corners would show black: the
// window is cut to the pill's outline, so the window below shows there; when
// a compositor runs again, the next show is translucent again.
TEST_F(HUDX11Test, WithoutACompositorTheWindowIsCutToThePill)
{
    CompositorOutage outage;
    ASSERT_TRUE(outage.stopped()) << "scripts/ci-services could not stop its compositing manager";
    ASSERT_FALSE(probe.hasCompositor());
    auto rgb = [&](QPoint at) { return QColor::fromRgb(static_cast<QRgb>(probe.pixel(at))); };
    auto showsBelow = [](const QColor& c) { return c.red() > 150 && c.green() < 100; };

    hud->show(QStringLiteral("copy"), nullptr);
    const QRect pill = pillRect();
    ASSERT_TRUE(waitFor([&] { return settledAt(pill); }));
    const QPoint corner(0, pill.height() - 1); // bottom left, outside the rounding
    const QPoint body(pill.width() / 2, pill.height() - 1); // bottom edge, mid-way
    // Once the pill has dropped open, its whole height is drawn but for the corners.
    EXPECT_TRUE(waitFor([&] {
        return probe.boundingShapeContains(hudWindow(), body) == true
            && probe.boundingShapeContains(hudWindow(), corner) == false;
    }));
    EXPECT_EQ(probe.boundingShapeContains(hudWindow(), QPoint(0, 0)), true) << "the top corners are square";
    EXPECT_TRUE(waitFor([&] { return showsBelow(rgb(pill.topLeft() + corner)); }))
        << "corner shows " << rgb(pill.topLeft() + corner).name().toStdString();
    EXPECT_TRUE(waitFor([&] { return rgb(pill.topLeft() + body - QPoint(0, 2)).lightness() < 20; }));
    hud->collapse();
    ASSERT_TRUE(waitFor([&] { return !hudShown(); }));

    ASSERT_TRUE(outage.restart());
    ASSERT_TRUE(waitFor([&] { return probe.hasCompositor(); }));
    hud->show(QStringLiteral("paste"), nullptr);
    ASSERT_TRUE(waitFor([&] { return settledAt(pill); }));
    EXPECT_TRUE(waitFor([&] { return probe.boundingShapeContains(hudWindow(), corner) == true; }));
}

} // namespace
} // namespace pm
