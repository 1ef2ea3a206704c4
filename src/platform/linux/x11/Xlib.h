#pragma once

// Every X header this project uses, in one place. X defines plain words as
// macros (Status, None, Expose, CursorShape, ...): include this file after
// every Qt header, and use pm::x11::noneId and success for the two undone here.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#undef Status
#undef Bool
#undef None
#undef Success

namespace pm::x11 {
inline constexpr unsigned long noneId = 0L; // X's None
inline constexpr int success = 0; // X's Success
} // namespace pm::x11
