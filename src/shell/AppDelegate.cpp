/*
 * Ties the tray menu, the settings window and the onboarding window to the coordinator and decides
 * which window opens at launch. The constructor completes the context that both view factories
 * receive; finishLaunching() then creates the menu, which showTrayIcon() needs. Menu clicks,
 * coordinator signals and requests from a second start end in the same show methods. These build a
 * window the first time it is wanted and afterwards only bring it forward.
 */
#include "shell/AppDelegate.h"

#include "app/AppCoordinator.h"
#include "app/GlobalPauseShortcut.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "app/UpdateController.h"
#include "base/AppLog.h"
#include "base/Preferences.h"
#include "design/Chrome.h"
#include "platform/HostWords.h"
#include "platform/HotKeyGrabber.h"
#include "shell/SingleInstance.h"
#include "shell/StatusMenu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace pm {

namespace {

// A top-level window holding one view; closing hides it, the view stays.
QWidget* makeWindow(const QString& identifier, const QString& title, QWidget* view, QSize size)
{
    // Without a parent the window belongs to the caller. Adding the view to the layout makes it
    // the window's child, so deleting the window deletes both.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(identifier);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->resize(size);
    return window;
}

void centre(QWidget* window)
{
    // The available area leaves out panels and docks. A 960 by 680 window on a free area of 1920
    // by 1040 at the origin lands at (480, 180). With no screen the position is left to the window
    // system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace

// The members are initialised in the order the header declares them: makeShortcut() reads the
// coordinator, the preferences and the options, so m_shortcut has to stay declared after those
// three.
AppDelegate::AppDelegate(AppCoordinator& coordinator, Preferences& preferences, Options options, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_preferences(preferences)
    , m_options(std::move(options))
    , m_shortcut(makeShortcut())
    , m_context(pm::windowContext(coordinator, preferences, [this] { showSettingsWindow(); }))
{
    // The context gets plain pointers; the shared pointers in m_options keep the login item, mail
    // and opener alive for as long as the delegate exists.
    m_context.loginItem = m_options.loginItem.get();
    m_context.updates = m_options.updates;
    m_context.globalPause = m_shortcut;
    m_context.mail = m_options.mail.get();
    m_context.opener = m_options.opener.get();
    // A window closed is a window hidden; only Quit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(&m_coordinator, &AppCoordinator::settingsWindowRequested, this, &AppDelegate::showSettingsWindow);
}

// Returns null when there is no factory or the factory yields nothing; the context then carries a
// null globalPause. Otherwise the delegate owns the shortcut as its QObject parent.
GlobalPauseShortcut* AppDelegate::makeShortcut()
{
    // Registered here, once for the life of the process.
    std::unique_ptr<HotKeyGrabber> grabber = m_options.makeHotKeyGrabber ? m_options.makeHotKeyGrabber() : nullptr;
    if (!grabber)
        return nullptr;
    return new GlobalPauseShortcut(
        m_preferences, std::move(grabber), [c = &m_coordinator] { c->toggleListening(); }, this);
}

AppDelegate::~AppDelegate()
{
    // The windows have no parent, so nothing else deletes them with the delegate. It happens here,
    // in the body, while the context and options their pages were built with still exist. A window
    // never built is a null pointer, which delete ignores.
    delete m_settingsWindow;
    delete m_onboardingWindow;
}

void AppDelegate::finishLaunching()
{
    logLaunchInfo();

    // The icon goes up even without a tray: a panel that starts after us
    // (autostart at login) still gets it.
    {
        m_statusMenu = std::make_unique<StatusMenu>();
        StatusMenu* menu = m_statusMenu.get();
        // The signals connected below report later changes only, so the menu is first given the
        // present state by hand.
        menu->setListening(m_coordinator.isListening());
        menu->setState(m_coordinator.lastState());
        menu->setStatusText(AppCoordinator::statusText(m_coordinator.lastState()));
        connect(&m_coordinator, &AppCoordinator::isListeningChanged, menu, &StatusMenu::setListening);
        // With `menu` as the context object the connection ends when the menu is destroyed, so the
        // captured pointer is not used after that.
        connect(&m_coordinator, &AppCoordinator::lastStateChanged, menu, [menu](const SpeechState& state) {
            menu->setState(state);
            menu->setStatusText(AppCoordinator::statusText(state));
        });
        connect(menu, &StatusMenu::toggleListeningRequested, &m_coordinator, &AppCoordinator::toggleListening);
        connect(menu, &StatusMenu::settingsRequested, this, &AppDelegate::showSettingsWindow);
        // Queued, so quitting starts from the event loop after the menu's own signal handling has
        // returned.
        connect(menu, &StatusMenu::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        // Hidden at the user's wish; a second start still opens the settings.
        connect(&m_preferences, &Preferences::changed, this, [this](const QString& key) {
            if (catalog::hideMenuBarIcon.is(key))
                showTrayIcon();
        });
        showTrayIcon();
    }
    if (!m_options.trayAvailable) {
        appLog::coordinator().notice(
            "No system tray on this desktop (no StatusNotifier host, no XEmbed tray; GNOME shows one with its "
            "AppIndicator extension): opening the settings window");
    }

    // Onboarding comes before the missing tray: if both apply, only the onboarding window opens,
    // and eventFilter() brings up the settings once it is hidden. Onboarded and with a tray, the
    // program starts with no window at all.
    const bool onboarded = catalog::hasCompletedOnboarding.read(m_preferences);
    if (!onboarded)
        showOnboardingWindow();
    else if (!m_options.trayAvailable)
        showSettingsWindow();
}

void AppDelegate::showTrayIcon()
{
    // Hiding takes away the icon only. The StatusMenu object and its connections stay, so showing
    // it again needs no new setup.
    if (catalog::hideMenuBarIcon.read(m_preferences))
        m_statusMenu->trayIcon().hide();
    else
        m_statusMenu->show();
}

void AppDelegate::logLaunchInfo()
{
    const QString version = QCoreApplication::applicationVersion();
    appLog::coordinator().info("Launch: %1=%2 version=%3",
        {pub(hostWord(HostWord::appIdentifierKey)), pub(QString::fromLatin1(appLog::subsystem)),
            pub(version.isEmpty() ? QStringLiteral("?") : version)});
    appLog::coordinator().info("Launch: program path=%1", {pub(QCoreApplication::applicationFilePath())});
    appLog::coordinator().info("Launch: %1=%2",
        {pub(hostWord(HostWord::eventPostingKey)), pub(m_coordinator.permissionManager().host().canPostEvents())});
}

// Requests other than the two known ones are logged and dropped. Toggling returns early so that a
// keyboard shortcut does not pop up a window.
void AppDelegate::handleRequest(const QByteArray& request)
{
    appLog::coordinator().info("Another start asked for %1", {pub(QString::fromUtf8(request))});
    // A desktop's shortcut (GNOME's custom one) mutes or unmutes.
    if (request == SingleInstance::toggleListeningRequest) {
        m_coordinator.toggleListening();
        return;
    }
    if (request != SingleInstance::openSettingsRequest)
        return;
    // Until onboarding is done, its window is the way in: settings with no
    // phrases yet would hide it.
    if (m_onboardingWindow && !catalog::hasCompletedOnboarding.read(m_preferences))
        showOnboardingWindow();
    else
        showSettingsWindow();
}

void AppDelegate::tellAboutUpdate(const UpdateCheck& check)
{
    // Before finishLaunching() has made the menu there is no icon to show the message from, so the
    // news is dropped, not kept for later.
    if (check.outcome != UpdateCheck::Outcome::available || !m_statusMenu)
        return;
    const QString where = check.releasePage.isValid() ? check.releasePage.toString() : QString();
    const QString title = QStringLiteral("Parlomatic %1 is available").arg(check.latestVersion);
    // The release page's address is preferred as the message text; the notes stand in when the
    // page is not a valid URL.
    const QString text = where.isEmpty() ? check.notes : where;
    const QIcon appIcon = QGuiApplication::windowIcon();
    if (appIcon.isNull())
        m_statusMenu->trayIcon().showMessage(title, text, QSystemTrayIcon::Information);
    else
        m_statusMenu->trayIcon().showMessage(title, text, appIcon);
}

void AppDelegate::showSettingsWindow()
{
    // Closing only hides the window, so a reopened one keeps its view and position. The QPointer
    // turns null if the window gets deleted elsewhere, and the next call builds a new one.
    if (!m_settingsWindow) {
        QWidget* view = makeView(m_options.makeSettingsView);
        m_settingsWindow = makeWindow(QString::fromLatin1(settingsWindowIdentifier),
            QStringLiteral("Parlomatic Settings"), view, QSize(960, 680));
        // A view of one fixed size (the settings window's 960 by 680) fixes the window's.
        if (view->minimumSize() == view->maximumSize())
            m_settingsWindow->setFixedSize(view->minimumSize());
        centre(m_settingsWindow);
    }
    bringForward(m_settingsWindow);
}

void AppDelegate::showOnboardingWindow()
{
    if (!m_onboardingWindow) {
        m_onboardingWindow = makeWindow(QString::fromLatin1(onboardingWindowIdentifier),
            QStringLiteral("Welcome to Parlomatic"), makeView(m_options.makeOnboardingView), QSize(720, 580));
        // Lets eventFilter() see this window being hidden, which is how the delegate learns that
        // it was closed.
        m_onboardingWindow->installEventFilter(this);
        chrome::restoreWhenMinimised(m_onboardingWindow, [this] {
            appLog::coordinator().info("The onboarding window was minimised: restoring it");
            showOnboardingWindow();
        });
        // Of one fixed size: a title and a close button, nothing to minimise
        // or maximise. Without CustomizeWindowHint the window manager is given
        // every button whatever the other hints say; the fixed size gives it
        // equal minimum and maximum sizes.
        m_onboardingWindow->setWindowFlags(
            Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        m_onboardingWindow->setFixedSize(720, 580);
        QPalette dark = m_onboardingWindow->palette();
        dark.setColor(QPalette::Window, QColor::fromRgbF(0.04, 0.04, 0.04));
        dark.setColor(QPalette::WindowText, Qt::white);
        m_onboardingWindow->setPalette(dark);
        m_onboardingWindow->setAutoFillBackground(true);
        centre(m_onboardingWindow);
    }
    bringForward(m_onboardingWindow);
}

// Returns a blank widget when the factory is empty or gives null, so makeWindow() can add the
// result to its layout unchecked.
QWidget* AppDelegate::makeView(const ViewFactory& factory) const
{
    QWidget* view = factory ? factory(m_context) : nullptr;
    return view ? view : new QWidget;
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Without a tray, the onboarding window closed unfinished would leave no
    // way in: the settings window takes its place.
    if (watched == m_onboardingWindow && event->type() == QEvent::Hide && !m_options.trayAvailable)
        QMetaObject::invokeMethod(this, &AppDelegate::showSettingsWindow, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void AppDelegate::bringForward(QWidget* window)
{
    // Clears only the minimised bit, so a maximised window stays maximised. Showing comes before
    // raising and activating, which have no effect on a hidden window.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace pm
