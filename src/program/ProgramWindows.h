#pragma once

#include "shell/AppDelegate.h"

#include <QString>

#include <functional>
#include <memory>

namespace pm {

class AppCoordinator;
class ApplicationCatalog;
class Clock;
class DesktopOpener;
class EngineLevelSource;
class HotKeyGrabber;
class LoginItem;
class MailComposer;
class Preferences;
class Scheduler;
class UpdateController;

// The program's windows wired to its coordinator: the phrase editor's
// options, the settings window's parts and the onboarding options, built once
// around one application catalog and one desktop opener, and the delegate
// that shows the windows. main builds it as it stands, on the host's Linux
// side; the tests of the shell subclass it and give fakes for the host's
// pieces (the hooks below), so they build the windows as the program does.
class ProgramWindows {
public:
    ProgramWindows(Preferences& preferences, const Clock& clock, Scheduler& scheduler, UpdateController* updates);
    virtual ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // The one catalog and opener, made on the first call; the coordinator's
    // action runner takes them too (ShellParts).
    std::shared_ptr<ApplicationCatalog> applications();
    std::shared_ptr<DesktopOpener> opener();

    // The delegate around `coordinator`, once; then call its
    // finishLaunching(). It goes before the coordinator does.
    std::unique_ptr<AppDelegate> makeDelegate(AppCoordinator& coordinator);

protected:
    // The host's pieces; each is the Linux side's unless a subclass gives its
    // own. Called once each, after construction.
    virtual bool trayAvailable();
    virtual std::unique_ptr<HotKeyGrabber> makeHotKeyGrabber();
    virtual std::shared_ptr<ApplicationCatalog> makeApplications();
    virtual std::shared_ptr<DesktopOpener> makeOpener();
    virtual std::shared_ptr<LoginItem> makeLoginItem();
    virtual std::shared_ptr<MailComposer> makeMail();
    // Whether the desktop shows translucent windows as such.
    virtual bool translucentWindows();
    virtual QString soundsFolder();

private:
    Preferences& m_preferences;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    UpdateController* m_updates;
    std::shared_ptr<ApplicationCatalog> m_applications;
    std::shared_ptr<DesktopOpener> m_opener;
    std::unique_ptr<EngineLevelSource> m_editorLevels;
};

} // namespace pm
