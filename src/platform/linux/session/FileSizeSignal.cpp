/*
 * Sets SIGXFSZ to ignored for the whole process, a setting that exec'd programs inherit.
 */
#include "platform/linux/session/FileSizeSignal.h"

#include <csignal>

namespace pm {

void ignoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace pm
