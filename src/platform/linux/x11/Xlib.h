#pragma once

// Every X header this project uses, in one place. X defines plain words as
// macros (Status, None, KeyPress, Expose, CursorShape, ...) that clash with Qt
// and GoogleTest; they are undone here, and the few values our code needs are
// constants in pm::x11. Include X headers only through this file.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

namespace pm::x11 {
// The values of the X macros that are undone below.
inline constexpr int xlibTrue = True;
inline constexpr int xlibFalse = False;
inline constexpr unsigned long noneId = None;
inline constexpr int success = Success;
inline constexpr int keyPressEvent = KeyPress;
inline constexpr int keyReleaseEvent = KeyRelease;
inline constexpr int xiKeyClass = KeyClass;
} // namespace pm::x11

// Plain words that X defines as macros and Qt, GoogleTest or the standard
// library use as names.
#undef Status
#undef Bool
#undef True
#undef False
#undef None
#undef Success
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef CursorShape
#undef FontChange
#undef Unsorted
#undef GrayScale
#undef Above
#undef Below
#undef Always
#undef Complex
// From the XInput headers.
#undef Relative
#undef Absolute
#undef COUNT
#undef CREATE
#undef KeyClass
#undef ButtonClass
#undef ValuatorClass
#undef FeedbackClass
#undef ProximityClass
#undef FocusClass
#undef OtherClass
#undef AttachClass
#undef ProximityIn
#undef ProximityOut
#undef AddToList
#undef DeleteFromList
