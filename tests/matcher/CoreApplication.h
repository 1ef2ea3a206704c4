#pragma once

#include <QCoreApplication>

namespace pm::test {

// Queued invocations and Qt timers need an application object; one is made
// for the whole test program on first use.
inline void ensureCoreApplication()
{
    static int argc = 1;
    static char name[] = "matcher_eventloop_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

} // namespace pm::test
