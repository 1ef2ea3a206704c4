#include "actions/RealCGEventPoster.h"
#include "platform/linux/desktop/KGlobalAccelShortcut.h"
#include "platform/linux/portal/PortalGlobalShortcut.h"
#include "platform/linux/wayland/WaylandKeyboard.h"
#include "support/KWinSession.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm {
namespace {

using namespace std::chrono_literals;

bool g_onKWin = false;
QString g_why;

// The stored codes of P, O and F1, and their keys here.
const HotKey ctrlAltP{35, HotKey::controlFlag | HotKey::optionFlag};
const HotKey ctrlAltO{31, HotKey::controlFlag | HotKey::optionFlag};
const HotKey ctrlF1{122, HotKey::controlFlag};

std::optional<int> evdevFor(std::uint16_t key)
{
    switch (key) {
    case 35:
        return KEY_P;
    case 31:
        return KEY_O;
    case 122:
        return KEY_F1;
    }
    return std::nullopt;
}

// The pause key on the headless KWin of scripts/ci-services, pressed on
// KWin's fake input as a keyboard would, while a native app has the focus.
class KWinPauseKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::KWinSession::configured())
            GTEST_SKIP() << "needs the headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1)";
        ASSERT_TRUE(g_onKWin) << g_why.toStdString();
        window.setWindowTitle(QStringLiteral("focused app"));
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([] { return test::KWinSession::activeTitle() == QLatin1String("focused app"); }));
        QString why;
        std::unique_ptr<KeyInjector> keys = wayland::openKWinFakeInput(why);
        ASSERT_TRUE(keys) << why.toStdString();
        poster = std::make_unique<RealCGEventPoster>(std::move(keys));
    }

    // Presses the chord and waits a little for what it does.
    void press(const char* chord)
    {
        ASSERT_TRUE(poster->postChord(QString::fromLatin1(chord)).isSuccess());
        QTest::qWait(300);
    }

    QWidget window;
    std::unique_ptr<RealCGEventPoster> poster;
};

TEST_F(KWinPauseKey, KDEsGlobalShortcutsHoldItFireItAndLetItGo)
{
    ASSERT_TRUE(KGlobalAccelShortcut::available());
    KGlobalAccelShortcut shortcut(&evdevFor);
    QSignalSpy presses(&shortcut, &HotKeyGrabber::pressed);
    const Status bound = shortcut.set(ctrlAltP);
    ASSERT_TRUE(bound) << bound.error().toStdString();
    EXPECT_EQ(shortcut.current(), ctrlAltP);
    EXPECT_EQ(shortcut.registration(), QStringLiteral("Registered with KDE's global shortcuts as Ctrl+Alt+P."));

    press("Ctrl+Alt+P");
    EXPECT_EQ(presses.count(), 1) << "KWin did not fire the shortcut";
    press("Ctrl+Alt+O");
    EXPECT_EQ(presses.count(), 1) << "another chord fired it";

    // Another combination takes its place; the old one is free again.
    ASSERT_TRUE(shortcut.set(ctrlAltO));
    press("Ctrl+Alt+P");
    EXPECT_EQ(presses.count(), 1);
    press("Ctrl+Alt+O");
    EXPECT_EQ(presses.count(), 2);

    ASSERT_TRUE(shortcut.set(std::nullopt));
    EXPECT_TRUE(shortcut.registration().isEmpty());
    press("Ctrl+Alt+O");
    EXPECT_EQ(presses.count(), 2) << "a cleared shortcut still fired";
}

// Ctrl+F1 is KWin's own (to the first desktop): not taken, and said so.
TEST_F(KWinPauseKey, ACombinationKWinHoldsIsRefusedSayingSo)
{
    KGlobalAccelShortcut shortcut(&evdevFor);
    const Status s = shortcut.set(ctrlF1);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), QStringLiteral("Ctrl+F1 is already another global shortcut on this desktop"));
    EXPECT_FALSE(shortcut.current());
    EXPECT_TRUE(shortcut.registration().isEmpty());
}

// Plasma 5.27's GlobalShortcuts portal (the real xdg-desktop-portal-kde)
// answers yes and binds nothing; the program does not call that registered.
TEST_F(KWinPauseKey, Plasma527sPortalBindsNothingAndIsNotTakenForRegistered)
{
    portal::registerPortalShortcutTypes();
    ASSERT_TRUE(portal::PortalGlobalShortcut::available())
        << "no GlobalShortcuts portal on KWin's bus (scripts/ci-services starts xdg-desktop-portal-kde there)";
    portal::PortalGlobalShortcut shortcut(&evdevFor, QDBusConnection::sessionBus(), 10s);
    QSignalSpy presses(&shortcut, &HotKeyGrabber::pressed);
    const Status s = shortcut.set(ctrlAltP);
    ASSERT_FALSE(s) << shortcut.registration().toStdString();
    EXPECT_TRUE(s.error().contains(QLatin1String("bound no shortcut"))) << s.error().toStdString();
    EXPECT_TRUE(shortcut.registration().isEmpty());
    press("Ctrl+Alt+P");
    EXPECT_EQ(presses.count(), 0);
}

} // namespace
} // namespace pm

int main(int argc, char** argv) { return pm::test::runOnKWin(argc, argv, &pm::g_onKWin, &pm::g_why); }
