#pragma once

#include "platform/Keyboard.h"

#include <QString>

#include <memory>

namespace pm::uinput {

// Whether a virtual keyboard can be made: the device node is writable.
bool isWritable(const QString& devicePath = QStringLiteral("/dev/uinput"));

// Key events through a virtual keyboard made with the kernel's uinput, which
// reaches every client on any session (Wayland included). The device is
// made on first use; when the node is missing or not writable, every call
// fails naming it.
std::unique_ptr<KeyInjector> makeKeyInjector(const QString& devicePath = QStringLiteral("/dev/uinput"));

// The same with its device made now, so the compositor has picked it up
// before the first key; null when it cannot be made, and `why` says why.
std::unique_ptr<KeyInjector> openKeyInjector(const QString& devicePath, QString& why);

// The evdev code of a keysym name by its key on a US layout, for the ways
// that post evdev codes without a keyboard layout to ask.
Result<int> evdevCodeForKeysym(const QString& name);

// Why the node could not be opened, for an errno of open().
QString openFailure(const QString& devicePath, int error);

} // namespace pm::uinput
