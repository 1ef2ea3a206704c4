#pragma once

#include <QTest>

namespace pm::test {

// Waits for something to happen on a real display (never asserts how long it took).
template <typename F>
bool waitFor(F done, int timeoutMs = 10'000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

} // namespace pm::test
