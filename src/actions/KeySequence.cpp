#include "actions/KeySequence.h"

#include "actions/ActionErrorText.h"
#include "platform/Keyboard.h"

#include <chrono>
#include <thread>

namespace pm {
namespace {

constexpr auto keyDownGap = std::chrono::milliseconds(3);
// A release that failed is tried again, a little later each time: a full
// output buffer or a busy server often takes it on the next try.
constexpr int releaseAttempts = 3;
constexpr auto retryGap = std::chrono::milliseconds(5);

Status releaseOne(KeyInjector& injector, int code)
{
    Status s = injector.release(code);
    for (int attempt = 1; !s && attempt < releaseAttempts; ++attempt) {
        std::this_thread::sleep_for(retryGap * attempt);
        s = injector.release(code);
    }
    return s;
}

// After a fault a release may never have reached the server (sent on a
// flush that failed, say); the server's key state says which keys it still
// holds, and those are released again.
QString releaseStillDown(KeyInjector& injector, const std::vector<int>& pressed)
{
    for (int attempt = 0; attempt < releaseAttempts; ++attempt) {
        std::vector<int> down;
        for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
            const Result<bool> held = injector.isDown(*it);
            if (!held)
                return {}; // the session cannot tell: the releases sent are all we can do
            if (*held)
                down.push_back(*it);
        }
        if (down.empty())
            return {};
        if (attempt > 0)
            std::this_thread::sleep_for(retryGap * attempt);
        for (int code : down)
            (void)releaseOne(injector, code);
        (void)injector.flush();
    }
    return QStringLiteral("A key stayed held down after its release failed");
}

// Releases in reverse order, each one tried even when an earlier one failed,
// and checks the server's key state when anything went wrong.
QString releaseAll(KeyInjector& injector, std::vector<int>& pressed, bool faulted)
{
    QString firstError;
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        if (Status s = releaseOne(injector, *it); !s && firstError.isEmpty())
            firstError = s.error();
    if (Status s = injector.flush(); !s && firstError.isEmpty())
        firstError = s.error();
    if (faulted || !firstError.isEmpty()) {
        const QString held = releaseStillDown(injector, pressed);
        if (firstError.isEmpty())
            firstError = held;
    }
    pressed.clear();
    return firstError;
}

} // namespace

ActionResult pressKeySequence(KeyInjector& injector, const std::vector<int>& modifiers, int key)
{
    std::vector<int> pressed;
    pressed.reserve(modifiers.size() + 1);
    auto abort = [&](const QString& why) {
        releaseAll(injector, pressed, true);
        return failureText(why);
    };
    for (int code : modifiers) {
        pressed.push_back(code); // a press that failed half-way is released too
        if (Status s = injector.press(code); !s)
            return abort(s.error());
    }
    pressed.push_back(key);
    if (Status s = injector.press(key); !s)
        return abort(s.error());
    // The key down reaches the server before the gap, so the gap is real.
    if (Status s = injector.flush(); !s)
        return abort(s.error());
    std::this_thread::sleep_for(keyDownGap);
    if (const QString error = releaseAll(injector, pressed, false); !error.isEmpty())
        return failureText(error);
    return ActionResult::success();
}

} // namespace pm
