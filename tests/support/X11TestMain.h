#pragma once

namespace pm::test {

// Whether an X display answered when the test program started: the test
// then runs on Qt's xcb platform, else offscreen, where its set-up fails with
// the reason rather than passing (parlomatic_test's MAIN x11).
bool x11DisplayAnswered();

} // namespace pm::test
