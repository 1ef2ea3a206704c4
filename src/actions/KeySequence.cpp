#include "actions/KeySequence.h"

#include "actions/ActionErrorText.h"
#include "platform/Keyboard.h"

#include <chrono>
#include <thread>

namespace pm {
namespace {

constexpr auto keyDownGap = std::chrono::milliseconds(3);

// Releases in reverse order, each one tried even when an earlier one failed.
QString releaseAll(KeyInjector& injector, std::vector<int>& pressed)
{
    QString firstError;
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        if (Status s = injector.release(*it); !s && firstError.isEmpty())
            firstError = s.error();
    pressed.clear();
    if (Status s = injector.flush(); !s && firstError.isEmpty())
        firstError = s.error();
    return firstError;
}

} // namespace

ActionResult pressKeySequence(KeyInjector& injector, const std::vector<int>& modifiers, int key)
{
    std::vector<int> pressed;
    pressed.reserve(modifiers.size() + 1);
    auto abort = [&](const QString& why) {
        releaseAll(injector, pressed);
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
    if (const QString error = releaseAll(injector, pressed); !error.isEmpty())
        return failureText(error);
    return ActionResult::success();
}

} // namespace pm
