#pragma once

#include "app/WindowContext.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pm {

class AppCoordinator;
class DesktopOpener;
class LoginItem;
class MailComposer;
class GlobalPauseShortcut;
class HotKeyGrabber;
class Preferences;
class SingleInstance;
class StatusMenu;
class UpdateController;
struct UpdateCheck;

// The windows and the tray around the coordinator, and the launch work that
// follows it: the launch log lines, the status menu (and, when the desktop
// has no tray, the settings window at once, so the user always has a way in),
// and, until onboarding is completed, the onboarding window. The global pause
// shortcut is registered when the delegate is built, so the windows' context
// is whole from the start. Closing a window never ends the program; only
// Quit does.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // Builds the content of a window with the windows' context; the delegate
    // frames it in the window it owns. Empty: the window stays blank.
    using ViewFactory = std::function<QWidget*(const WindowContext& context)>;

    struct Options {
        bool trayAvailable = true;
        // The host's holder of system-wide keys, asked once when the
        // delegate is built; none: no global shortcut.
        std::function<std::unique_ptr<HotKeyGrabber>()> makeHotKeyGrabber;
        ViewFactory makeSettingsView;
        ViewFactory makeOnboardingView;
        // The host's pieces the windows' pages use (WindowContext); each may
        // be missing.
        std::shared_ptr<LoginItem> loginItem;
        std::shared_ptr<MailComposer> mail;
        std::shared_ptr<DesktopOpener> opener;
        UpdateController* updates = nullptr;
    };

    AppDelegate(AppCoordinator& coordinator, Preferences& preferences, Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch work, once, after the coordinator exists.
    void finishLaunching();
    // A later start handed its request over (SingleInstance).
    void handleRequest(const QByteArray& request);
    // An automatic update check found a newer version.
    void tellAboutUpdate(const UpdateCheck& check);

    void showSettingsWindow();
    void showOnboardingWindow();

    const WindowContext& windowContext() const { return m_context; }
    QWidget* settingsWindow() const { return m_settingsWindow; }
    QWidget* onboardingWindow() const { return m_onboardingWindow; }
    StatusMenu* statusMenu() const { return m_statusMenu.get(); }
    GlobalPauseShortcut* globalPauseShortcut() const { return m_shortcut; }

    static constexpr auto settingsWindowIdentifier = "parlomatic-settings";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void logLaunchInfo();
    void showTrayIcon();
    void bringForward(QWidget* window);
    QWidget* makeView(const ViewFactory& factory) const;
    GlobalPauseShortcut* makeShortcut();

    AppCoordinator& m_coordinator;
    Preferences& m_preferences;
    Options m_options;
    GlobalPauseShortcut* m_shortcut;
    WindowContext m_context;
    std::unique_ptr<StatusMenu> m_statusMenu;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_onboardingWindow;
};

} // namespace pm
