/*
 * Puts together what the program's windows need and hands it to one AppDelegate. The settings and
 * onboarding views are given as factories that run later, so their closures hold copies of the
 * option structs, while the pointers inside still lead to objects owned here or by the
 * coordinator. This object and the coordinator therefore have to outlive the delegate. Whatever
 * depends on the host comes through the virtual hooks, and the catalog and opener are cached so
 * that windows and action runner share them.
 */
#include "program/ProgramWindows.h"

#include "actions/KeyMap.h"
#include "app/AppCoordinator.h"
#include "app/EngineLevelSource.h"
#include "app/UpdateController.h"
#include "base/AppLog.h"
#include "base/Paths.h"
#include "editor/CaptureAndConfirmation.h"
#include "editor/PhraseEditorWindow.h"
#include "onboarding/OnboardingView.h"
#include "platform/Applications.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopServices.h"
#include "platform/HostWords.h"
#include "platform/LoginItem.h"
#include "platform/MailComposer.h"
#include "platform/linux/desktop/GnomeCustomShortcut.h"
#include "platform/linux/desktop/KGlobalAccelShortcut.h"
#include "platform/linux/portal/PortalGlobalShortcut.h"
#include "platform/linux/shortcuts/UnheldShortcut.h"
#include "platform/linux/x11/X11HotKeyGrabber.h"
#include "program/ProductionParts.h"
#include "settings/BasicSettingsTab.h"
#include "settings/SettingsRootView.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace pm {

// Only stores its arguments. A hook called from here would run this class's version even in a
// subclass, so the hooks wait until applications(), opener() or makeDelegate() is called.
// `updates` may be null; makeDelegate() then makes no connection for it.
ProgramWindows::ProgramWindows(
    Preferences& preferences, const Clock& clock, Scheduler& scheduler, UpdateController* updates)
    : m_preferences(preferences)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_updates(updates)
{
}

// Defined here, where EngineLevelSource is a complete type; the header only declares it, and its
// unique_ptr needs the full type to delete it.
ProgramWindows::~ProgramWindows() = default;

std::shared_ptr<ApplicationCatalog> ProgramWindows::applications()
{
    // A hook that returns null is asked again on the next call, since null also means "not made
    // yet".
    if (!m_applications)
        m_applications = makeApplications();
    return m_applications;
}

std::shared_ptr<DesktopOpener> ProgramWindows::opener()
{
    if (!m_opener)
        m_opener = makeOpener();
    return m_opener;
}

// Meant for one call: a second would replace m_editorLevels while the first delegate's editor
// options still hold the old raw pointer.
std::unique_ptr<AppDelegate> ProgramWindows::makeDelegate(AppCoordinator& coordinator)
{
    // The phrase editor: the spoken capture over the coordinator's listening,
    // the confirmation, the input level, the previews and the sounds folder.
    m_editorLevels = std::make_unique<EngineLevelSource>(coordinator.speechEngine());
    PhraseEditorOptions editor;
    editor.applications = applications();
    editor.makeCapture = spokenTriggerCapture(coordinator, coordinator.speechEngine(), m_clock, m_scheduler);
    editor.makeConfirmation = savedPhraseConfirmation(m_scheduler);
    editor.levels = m_editorLevels.get();
    editor.player = &coordinator.sounds();
    editor.soundsFolder = soundsFolder();
    // Calls the hook each time it is asked instead of storing one answer, because on X11 a
    // compositing manager can start or stop while the program runs.
    editor.translucentWindows = [this] { return translucentWindows(); };

    SettingsParts settings;
    settings.applications = applications();

    AppDelegate::Options windows;
    windows.trayAvailable = trayAvailable();
    windows.makeHotKeyGrabber = [this] { return makeHotKeyGrabber(); };
    windows.makeSettingsView = [settings, editor](const WindowContext& context) {
        // The captured settings are const inside the lambda, and each view needs its own
        // openPhraseEditor bound to its own context, hence the copy.
        SettingsParts parts = settings;
        // Add and Edit of the phrases page open the sheet over the page.
        parts.openPhraseEditor = [context, editor](const PhraseEditRequest& request) {
            PhraseEditorWindow::open(
                request.page, context, request.phrase, request.isNew, editor, request.save, request.close);
        };
        return new SettingsRootView(context, makeSettingsTabs(context, parts));
    };
    windows.makeOnboardingView = [this, apps = applications()](const WindowContext& context) {
        OnboardingOptions onboarding;
        // Without a catalog isInstalled stays an empty function. With one, the closure's shared
        // pointer keeps the catalog alive for as long as the view can ask.
        if (apps)
            onboarding.isInstalled = [apps](const QString& id) { return apps->find(id).has_value(); };
        // A missing login item becomes a failed status with a reason, so the caller handles it
        // like any other failure to register.
        onboarding.registerLoginItem = [item = context.loginItem] {
            return item ? item->setEnabled(true) : failed(QStringLiteral("no login item"));
        };
        onboarding.clock = &m_clock;
        onboarding.scheduler = &m_scheduler;
        return new OnboardingView(context, std::move(onboarding));
    };
    windows.loginItem = makeLoginItem();
    windows.mail = makeMail();
    windows.opener = opener();
    windows.updates = m_updates;
    auto delegate = std::make_unique<AppDelegate>(coordinator, m_preferences, std::move(windows));
    if (m_updates) {
        // The delegate is the connection's context object: when it is destroyed the connection
        // goes too, so the raw pointer `shown` is not used after that. Results of checks that were
        // not automatic are ignored here.
        QObject::connect(m_updates, &UpdateController::checkFinished, delegate.get(),
            [shown = delegate.get()](const UpdateCheck& check, bool automatic) {
                if (automatic)
                    shown->tellAboutUpdate(check);
            });
    }
    return delegate;
}

bool ProgramWindows::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

// Tries the ways in a fixed order and returns the first that fits; there is always a grabber,
// never null. The last two hold no shortcut themselves and only supply text that tells the user
// how to bind one by hand.
std::unique_ptr<HotKeyGrabber> ProgramWindows::makeHotKeyGrabber()
{
    // On Wayland an X11 grab fires only while an X11 window has the focus:
    // the desktop's own ways, where it has one.
    const Logger& log = appLog::coordinator();
    // Every session name other than exactly "Wayland" takes the X11 way.
    if (desktopSessionName() != QLatin1String("Wayland")) {
        log.info(QStringLiteral("The pause shortcut goes to the X server (XGrabKey)"));
        return std::make_unique<X11HotKeyGrabber>(&keymap::evdevForMacKey);
    }
    // KDE's own global shortcuts, as its programs register theirs: Plasma
    // 5.27's portal binds nothing.
    if (KGlobalAccelShortcut::available()) {
        log.info(QStringLiteral("The pause shortcut goes to KDE's global shortcuts (kglobalaccel)"));
        return std::make_unique<KGlobalAccelShortcut>(&keymap::evdevForMacKey);
    }
    if (portal::PortalGlobalShortcut::available()) {
        log.info(QStringLiteral("The pause shortcut goes to the desktop's GlobalShortcuts portal"));
        return std::make_unique<portal::PortalGlobalShortcut>(&keymap::evdevForMacKey);
    }
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // The variable can be a list, such as "ubuntu:GNOME", so the name is searched for in it, not
    // compared with the whole.
    if (desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive)) {
        log.info(QStringLiteral("The pause shortcut goes to GNOME's custom shortcuts, set when it is recorded"));
        // A custom shortcut runs a command, so it needs the path of this executable.
        return std::make_unique<GnomeCustomShortcut>(&keymap::evdevForMacKey, QCoreApplication::applicationFilePath());
    }
    const QString program = QCoreApplication::applicationFilePath();
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        log.info(QStringLiteral("The pause shortcut is sway's to bind: the settings say how"));
        return std::make_unique<shortcuts::UnheldShortcut>([program](const HotKey& hotKey) {
            // A key with no sway form gives no text; the message then shows the hot key's own
            // description.
            const auto text = shortcuts::shortcutText(hotKey, &keymap::evdevForMacKey);
            // All three values go into one arg() call, so a "%2" that happens to be in the
            // program's path is left as it is and not filled in.
            return QStringLiteral("sway lets no program take a shortcut. Add this line to your sway config and "
                                  "reload it: bindsym %1 exec '%2' %3")
                .arg(text ? text->swayBinding() : hotKey.describe(), program,
                    QString::fromLatin1(GnomeCustomShortcut::toggleArgument));
        });
    }
    log.error(QStringLiteral("The pause shortcut: this Wayland desktop offers programs no global shortcuts"));
    return std::make_unique<shortcuts::UnheldShortcut>([program](const HotKey&) {
        return QStringLiteral("This desktop lets no program take a global shortcut. Bind one in your desktop's "
                              "keyboard settings to run: '%1' %2")
            .arg(program, QString::fromLatin1(GnomeCustomShortcut::toggleArgument));
    });
}

std::shared_ptr<ApplicationCatalog> ProgramWindows::makeApplications() { return makeApplicationCatalog(); }

std::shared_ptr<DesktopOpener> ProgramWindows::makeOpener() { return makeDesktopOpener(); }

// The pm:: is needed: the bare name would find this member first and call itself without end. The
// same holds for translucentWindows() below.
std::shared_ptr<LoginItem> ProgramWindows::makeLoginItem() { return pm::makeLoginItem(); }

std::shared_ptr<MailComposer> ProgramWindows::makeMail() { return makeMailComposer(makeChildProcesses()); }

bool ProgramWindows::translucentWindows() { return pm::translucentWindows(); }

QString ProgramWindows::soundsFolder() { return Paths::soundsFolder(); }

} // namespace pm
