#pragma once

namespace pm::x11 {

class Connection;

// What the XTest injectors hold down, kept so that keys are not left held
// when the program dies in the middle of a shortcut.

// A key press (down) sent, or a key release delivered, by an injector.
void noteKeyHeld(int keycode, bool down);

// For each injector as it is made. The first in a process, before anything
// was pressed, releases what XTest's keyboard device still holds from an
// earlier run; later ones must not release what another injector holds in
// the middle of a shortcut. Also opens the crash handlers' connection.
void takeOverXTestKeyboard(Connection& connection);

} // namespace pm::x11
