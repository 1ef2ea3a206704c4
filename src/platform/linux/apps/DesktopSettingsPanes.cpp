/*
 * Takes the user to the place where a permission can be put right. open() tries the desktop IDs of
 * candidates() in order and stops at the first one that starts; if none does, it shows a help text
 * through PermissionHelp. Only the microphone has candidates, so the other kinds go straight to
 * the text.
 */
#include "platform/linux/apps/DesktopSettingsPanes.h"

#include "base/AppLog.h"
#include "platform/Applications.h"
#include "platform/linux/keys/KeyWays.h"

namespace pm {

namespace {

// False means the entry was not found or did not start. Only the second is logged, since most of
// the IDs tried belong to other desktops. True says that a process started, not that its page
// appeared.
bool launchDesktopEntry(const QString& id)
{
    const std::optional<DesktopEntry> entry = apps::findDesktopEntry(id);
    if (!entry)
        return false;
    const Result<qint64> pid = apps::launchDetached(*entry);
    if (!pid)
        appLog::permissions().info(QStringLiteral("Settings page %1 did not start: %2"), {pub(id), pub(pid.error())});
    return pid.ok();
}

} // namespace

// An empty `launch` is replaced here, so open() can call m_launch without a check. `help` and
// `keysHelp` may stay empty and are tested where they are used.
DesktopSettingsPanes::DesktopSettingsPanes(
    std::shared_ptr<PermissionHelp> help, Launch launch, std::function<QString()> keysHelp)
    : m_help(std::move(help))
    , m_launch(launch ? std::move(launch) : Launch(&launchDesktopEntry))
    , m_keysHelp(std::move(keysHelp))
{
}

QStringList DesktopSettingsPanes::candidates(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::microphone:
        // GNOME's pages come first, then KDE's, then pavucontrol under its two IDs; the
        // microphone's own panel precedes the general sound page.
        return {QStringLiteral("gnome-microphone-panel"), QStringLiteral("gnome-sound-panel"),
            QStringLiteral("kcm_pulseaudio"), QStringLiteral("org.pulseaudio.pavucontrol"),
            QStringLiteral("pavucontrol")};
    case PermissionKind::speech:
        // Recognition runs on the device; no desktop has a page for it.
        return {};
    case PermissionKind::accessibility:
        return {};
    }
    return {};
}

QString DesktopSettingsPanes::helpTitle(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::microphone:
        return QStringLiteral("Microphone");
    case PermissionKind::speech:
        return QStringLiteral("Speech recognition");
    case PermissionKind::accessibility:
        return QStringLiteral("Keyboard control");
    }
    return {};
}

QString DesktopSettingsPanes::helpText(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::microphone:
        return QStringLiteral("Parlomatic records from the default input of the sound server. No input was found: "
                              "connect a microphone and choose it as the input in your desktop's sound settings.");
    case PermissionKind::speech:
        return QStringLiteral("Speech is recognised on this computer with the PocketSphinx US English model. "
                              "Install the packages pocketsphinx-en-us and libpocketsphinx3, then try again.");
    case PermissionKind::accessibility:
        return QStringLiteral("Parlomatic types shortcuts through the X server's XTest extension on X11; on "
                              "Wayland through /dev/uinput, the compositor's virtual keyboard or the desktop's "
                              "RemoteDesktop portal. %1")
            .arg(keys::uinputAdvice());
    }
    return {};
}

void DesktopSettingsPanes::open(PermissionKind kind)
{
    for (const QString& id : candidates(kind)) {
        if (m_launch(id)) {
            appLog::permissions().info(QStringLiteral("Opened the desktop's settings: %1"), {pub(id)});
            return;
        }
    }
    QString text = helpText(kind);
    // A text from m_keysHelp replaces the general one as a whole; an empty answer keeps the
    // general text.
    if (kind == PermissionKind::accessibility && m_keysHelp) {
        if (const QString own = m_keysHelp(); !own.isEmpty())
            text = own;
    }
    // Without a help object the call ends silently.
    if (m_help)
        m_help->show(kind, helpTitle(kind), text);
}

} // namespace pm
