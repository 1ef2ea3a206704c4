// Posts keys through XTest on $DISPLAY the way the program does, for the
// tests of what happens when it dies or loses its display.
//   key_posting_program until-lost      posts Ctrl+K on a worker thread under
//                                       a Qt GUI application, on and on
//   key_posting_program hold            holds Ctrl, Alt, Shift, Super and K
//   key_posting_program crash FOLDER    the same, then crashes (SIGSEGV)
//                                       with the crash handlers installed
//   key_posting_program start           makes its keyboard and ends
// Prints "posting" or "holding" on standard output once the keys are in.

#include "actions/KeyMap.h"
#include "actions/RealCGEventPoster.h"
#include "base/Logger.h"
#include "platform/linux/session/CrashLog.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11KeyInjector.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint16_t macKeyK = 40;

void say(const char* word)
{
    std::puts(word);
    std::fflush(stdout);
}

int postUntilLost(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    pm::x11::endProgramWhenDisplayLost();
    auto poster = std::make_shared<pm::RealCGEventPoster>(pm::x11::makeXTestKeyInjector());
    std::thread([poster] {
        bool told = false;
        for (;;) {
            const pm::ActionResult r = poster->post(macKeyK, pm::ModifierSet{pm::ModifierSet::control()});
            if (r.isSuccess() && !told) {
                say("posting");
                told = true;
            }
            if (!r.isSuccess())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
    return QGuiApplication::exec();
}

// Stops with the keys of a shortcut down, as a run killed half-way does.
int hold(bool crash)
{
    auto keys = pm::x11::makeXTestKeyInjector();
    if (!keys->canPostEvents())
        return 2;
    for (const pm::keymap::ModifierKey& m : pm::keymap::modifierKeys()) {
        if (m.evdevCode >= 0 && !keys->press(m.evdevCode))
            return 2;
    }
    if (!keys->press(*pm::keymap::evdevForMacKey(macKeyK)) || !keys->flush())
        return 2;
    say("holding");
    if (crash) {
        volatile int* volatile p = reinterpret_cast<int*>(std::uintptr_t{64});
        *p = 1;
    }
    for (;;)
        pause();
}

} // namespace

int main(int argc, char** argv)
{
    pm::LogStore::setFilePath(QString()); // standard error only
    if (argc < 2)
        return 2;
    const char* mode = argv[1];
    if (std::strcmp(mode, "until-lost") == 0)
        return postUntilLost(argc, argv);
    if (std::strcmp(mode, "hold") == 0)
        return hold(false);
    if (std::strcmp(mode, "crash") == 0 && argc > 2) {
        pm::crashlog::install(QString::fromLocal8Bit(argv[2]));
        pm::crashlog::addCrashAction(&pm::x11::releaseHeldKeysOnCrash);
        return hold(true);
    }
    if (std::strcmp(mode, "start") == 0)
        return pm::x11::makeXTestKeyInjector()->canPostEvents() ? 0 : 2;
    return 2;
}
