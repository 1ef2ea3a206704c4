#include "EditorFakes.h"
#include "SheetHarness.h"
#include "design/Theme.h"
#include "editor/ActionKind.h"
#include "editor/PhraseEditSheet.h"
#include "editor/PhraseEditorWindow.h"
#include "hud/X11Probe.h"
#include "platform/linux/x11/X11Connection.h"
#include "support/X11TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <cstdlib>

namespace pm {
namespace {

QColor screenColour(const test::X11Probe& probe, QPoint at)
{
    const unsigned long p = probe.pixel(at);
    return QColor(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
}

int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class SheetWindowX11Test : public test::SheetHarness {
protected:
    void SetUp() override { ASSERT_TRUE(probe.desktopReady(test::x11DisplayAnswered())); }
    test::X11Probe probe;
};

// The check reads who owns the compositing manager's selection: nobody on
// the plain test desktop, and whoever takes it while they hold it.
TEST_F(SheetWindowX11Test, TheCompositingCheckFollowsTheManagersSelection)
{
    EXPECT_EQ(x11::compositingManagerRunning(), probe.hasCompositor());
    if (probe.hasCompositor())
        return; // the desktop's own manager holds it; taking it would disturb that manager

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), 0);
    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    XSync(display, 0);
    EXPECT_TRUE(x11::compositingManagerRunning());
    XDestroyWindow(display, owner); // the selection goes with its window
    XSync(display, 0);
    EXPECT_FALSE(x11::compositingManagerRunning());
    XCloseDisplay(display);
}

// On a real desktop the sheet's window is what the desktop can show: with
// a compositing manager, rounded corners through which the owner window
// shows (shaded by the sheet's shadow), never the black of an uncomposed
// clear window; without one, a square opaque window of the sheet's size
// with its border and panel.
TEST_F(SheetWindowX11Test, TheSheetsWindowLooksRightWithOrWithoutACompositor)
{
    const QColor red(0xc8, 0x3c, 0x3c);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("settings"));
    QPalette pal = owner.palette();
    pal.setColor(QPalette::Window, red);
    owner.setPalette(pal);
    owner.setAutoFillBackground(true);
    owner.resize(1000, 860);
    owner.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.isViewable(owner.winId()); }));
    // Where the window manager put it, as Qt knows it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return owner.geometry().topLeft() == probe.rootGeometry(owner.winId()).topLeft(); }));

    const bool composited = probe.hasCompositor();
    PhraseEditorOptions options;
    options.translucentWindows = [] { return x11::compositingManagerRunning(); };
    QPointer<PhraseEditorWindow> window
        = PhraseEditorWindow::open(&owner, context(), std::nullopt, options, [](const Phrase&) { return succeeded(); });
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.isViewable(window->winId()); }));
    EXPECT_EQ(window->translucent(), composited);
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    const QRect placed = probe.rootGeometry(window->winId());
    const QMargins room = composited ? PhraseEditorWindow::shadowMargins() : QMargins();
    EXPECT_EQ(placed.size(), QSize(780, 720).grownBy(room))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << " owner "
        << probe.rootGeometry(owner.winId()).x() << "," << probe.rootGeometry(owner.winId()).y() << " "
        << probe.rootGeometry(owner.winId()).width() << "x" << probe.rootGeometry(owner.winId()).height();
    const QRect ownerRect = probe.rootGeometry(owner.winId());
    EXPECT_NEAR(placed.center().x(), ownerRect.center().x(), 40) << "it stands over its owner";

    // The sheet's own pixels: the header's panel, the page's background.
    const QPoint sheet = placed.topLeft() + QPoint(room.left(), room.top());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return distance(screenColour(probe, sheet + QPoint(300, 6)), PMTheme::panel) <= 3;
    })) << "header pixel "
        << screenColour(probe, sheet + QPoint(300, 6)).name().toStdString();
    EXPECT_LE(distance(screenColour(probe, sheet + QPoint(300, 500)), PMTheme::windowBackground), 3);
    EXPECT_LE(distance(screenColour(probe, sheet + QPoint(0, 360)), PMTheme::hairline), 3) << "the border";
    const QColor corner = screenColour(probe, sheet + QPoint(1, 1));
    if (composited) {
        // Outside the rounded corner: the owner, shaded, not black.
        EXPECT_GT(corner.red(), corner.green() + 30) << corner.name().toStdString();
        EXPECT_LE(distance(screenColour(probe, placed.topLeft() + QPoint(2, room.top() + 360)), red), 8)
            << "clear beyond the shadow";
        const QColor shadow = screenColour(probe, sheet + QPoint(390, 720 + 10));
        EXPECT_LT(shadow.red(), red.red() - 20) << "the shadow under the sheet";
    } else {
        EXPECT_LE(distance(corner, PMTheme::panel), 3) << corner.name().toStdString();
        EXPECT_LE(distance(screenColour(probe, sheet), PMTheme::hairline), 3);
    }

    // Escape still reaches the sheet in its own window: Cancel closes it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window; })) << "Escape closes and deletes the window";
}

// A real key on the X server, as the user's keyboard sends it, to whatever has focus.
void pressKey(Display* display, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, 1, 0);
    XTestFakeKeyEvent(display, code, 0, 0);
    XFlush(display);
    QTest::qWait(40);
}

QString focusedName()
{
    QWidget* at = QApplication::focusWidget();
    QAccessibleInterface* node = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

// Tab until the focused control is named `name`; false when it never comes.
bool tabTo(Display* display, const QString& name)
{
    for (int i = 0; i < 150; ++i) {
        if (focusedName() == name)
            return true;
        QWidget* before = QApplication::focusWidget();
        pressKey(display, XK_Tab);
        QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 1000);
    }
    return false;
}

// A new phrase made and saved with the keyboard alone, through the X
// server's own key events: type the trigger, Return, Tab to a kind, Space,
// Tab to Next, Return, Tab to Save, Space; Escape closes the confirmation.
TEST_F(SheetWindowX11Test, APhraseIsMadeAndSavedWithTheKeyboardAlone)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("settings"));
    owner.resize(1000, 860);
    owner.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.isViewable(owner.winId()); }));
    QPointer<PhraseEditorWindow> window
        = PhraseEditorWindow::open(&owner, context(), std::nullopt, {}, storeSave(store, &engine, true));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.isViewable(window->winId()); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
    PhraseEditSheet* sheet = window->findChild<PhraseEditSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(focusedName(), QStringLiteral("Trigger phrase")) << "the editor opens in the trigger field";

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    for (const char c : std::string("quiet please"))
        pressKey(display, c == ' ' ? XK_space : XStringToKeysym(std::string(1, c).c_str()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->model().phrase.trigger == QStringLiteral("quiet please"); }))
        << sheet->model().phrase.trigger.toStdString();
    pressKey(display, XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->actionsPage() != nullptr; }));

    ASSERT_TRUE(tabTo(display, title(ActionKind::toggleMute)));
    pressKey(display, XK_space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->model().steps.at(0).form.kind == ActionKind::toggleMute; }));
    ASSERT_TRUE(tabTo(display, QStringLiteral("Next")));
    pressKey(display, XK_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->reviewPage() != nullptr; }));
    ASSERT_TRUE(tabTo(display, QStringLiteral("Save phrase")));
    pressKey(display, XK_space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.phrases().size() == 1; }));
    EXPECT_EQ(store.phrases().at(0).trigger, QStringLiteral("quiet please"));
    EXPECT_EQ(store.phrases().at(0).action, Action::toggleMute());
    pressKey(display, XK_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window; })) << "Escape closes the confirmation and the window";
    XCloseDisplay(display);
}

} // namespace
} // namespace pm
