#pragma once

#include <QImage>
#include <QRect>
#include <QString>

namespace pm::test {

// The headless KWin of scripts/ci-services (PARLOMATIC_CI_KWIN=1): its
// display, its session bus, and its screen through its screenshot service.
class KWinSession {
public:
    // scripts/ci-services started one: its variables are set.
    static bool configured();

    // Makes this process a client of that KWin as a Plasma session's app is
    // (WAYLAND_DISPLAY, KWin's bus as the session bus, Qt on its Wayland
    // platform, XDG_CURRENT_DESKTOP=KDE) and grants this test's executable
    // KWin's fake input and screenshots through a desktop entry, as the
    // installed program's entry does; waits until KWin honours it. False
    // when no such KWin runs; `why` says what is missing.
    static bool enter(QString& why);

    // The title of KWin's active window, empty when none.
    static QString activeTitle();
    // What the output shows in `area` now (null on failure).
    static QImage grab(const QRect& area);
};

// A test program's main: enters the KWin (`onKWin` says whether it could,
// `why` why not; else Qt draws offscreen), then runs the tests in a
// QApplication.
int runOnKWin(int argc, char** argv, bool* onKWin, QString* why);

} // namespace pm::test
