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

} // namespace pm::uinput
