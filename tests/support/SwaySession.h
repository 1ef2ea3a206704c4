#pragma once

#include <QImage>
#include <QJsonDocument>
#include <QRect>
#include <QString>
#include <QStringList>

namespace pm::test {

// The headless sway of scripts/ci-services (PARLOMATIC_CI_WAYLAND=1): its
// display and IPC socket, asked through swaymsg, and its screen through grim.
class SwaySession {
public:
    // Makes this process a client of that sway (WAYLAND_DISPLAY, SWAYSOCK,
    // Qt on its Wayland platform); false when no such sway runs.
    static bool enter();

    // swaymsg -t <type> [payload], its JSON answer (null on failure).
    static QJsonDocument message(const QString& type, const QString& payload = {});
    // Runs sway commands; true when every one succeeded.
    static bool command(const QString& commands);
    // The name of the focused window, empty when none.
    static QString focusedName();
    // What the output shows in `area` now (null on failure).
    static QImage grab(const QRect& area);
};

// A test program's main: enters the sway (`onSway` says whether it could;
// else Qt draws offscreen), then runs the tests in a QApplication.
int runOnSway(int argc, char** argv, bool* onSway);

} // namespace pm::test
