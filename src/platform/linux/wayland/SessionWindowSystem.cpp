#include "platform/WindowRoute.h"
#include "platform/WindowSystem.h"
#include "platform/linux/desktop/KWinWindowSystem.h"
#include "platform/linux/wayland/SwayWindowSystem.h"

namespace pm {
namespace {

// A Wayland desktop whose windows this program cannot reach: every call
// fails with the reason, so a command says plainly that it is not there.
class UnreachableWindows final : public WindowSystem {
public:
    explicit UnreachableWindows(QString reason) : m_reason(std::move(reason)) {}
    Status available() override { return failed(m_reason); }
    bool supports(const char*) override { return false; }
    Result<std::vector<ClientWindow>> clientWindows() override
    {
        return Result<std::vector<ClientWindow>>::failure(m_reason);
    }
    Result<WindowId> activeWindow() override { return Result<WindowId>::failure(m_reason); }
    Status activate(WindowId) override { return failed(m_reason); }
    Status iconify(WindowId) override { return failed(m_reason); }
    Status close(WindowId) override { return failed(m_reason); }
    Result<bool> showingDesktop() override { return Result<bool>::failure(m_reason); }
    Status setShowingDesktop(bool) override { return failed(m_reason); }
    Result<int> currentDesktop() override { return Result<int>::failure(m_reason); }
    Result<int> desktopCount() override { return Result<int>::failure(m_reason); }
    Status setCurrentDesktop(int) override { return failed(m_reason); }

private:
    QString m_reason;
};

} // namespace

std::unique_ptr<WindowSystem> makeX11WindowSystem();

std::unique_ptr<WindowSystem> makeWindowSystem()
{
    const WindowRoute route = sessionWindowRoute();
    if (route == WindowRoute::x11)
        return makeX11WindowSystem();
    if (route == WindowRoute::sway)
        return std::make_unique<SwayWindowSystem>(qEnvironmentVariable("SWAYSOCK"));
    if (route == WindowRoute::kwin)
        return std::make_unique<KWinWindowSystem>();
    // XWayland's windows are not the user's native ones: no window list at all
    // is better than a wrong one.
    return std::make_unique<UnreachableWindows>(windowsUnreachable(route));
}

} // namespace pm
