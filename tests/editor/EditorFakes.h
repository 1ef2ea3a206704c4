/*
 * Test doubles for code that works with installed applications and actions. FakeApplications
 * answers catalogue lookups from two maps keyed by entry ID, one for names and one for icons, and
 * starts nothing. The names are fixed at construction, while icons can be added later and show up
 * in the next lookup. oneOfEachAction supplies labelled sample actions, and PrintTo makes strings
 * readable in failed expectations.
 */
#pragma once

#include "core/Action.h"
#include "platform/Applications.h"

#include <QMap>
#include <QString>

#include <ostream>

// Stays outside the namespace below: GoogleTest finds PrintTo by argument-dependent lookup, which
// searches the namespace of QString, the global one.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace pm::test {

// Installed applications by desktop-entry ID, with the names their entries give.
class FakeApplications final : public ApplicationCatalog {
public:
    explicit FakeApplications(QMap<QString, QString> names) : m_names(std::move(names)) {}

    // Every entry, in the order of their IDs.
    std::vector<DesktopEntry> visible() const override
    {
        // QMap hands out its keys in ascending order, which gives the order of the result. Each
        // key comes from m_names, so find returns a value that can be dereferenced.
        std::vector<DesktopEntry> entries;
        for (const QString& id : m_names.keys())
            entries.push_back(*find(id));
        return entries;
    }
    std::optional<DesktopEntry> find(const QString& id) const override
    {
        if (!m_names.contains(id))
            return std::nullopt;
        DesktopEntry entry;
        entry.id = id;
        entry.name = m_names.value(id);
        // An ID without a stored icon yields an empty string; an icon stored for an ID without a
        // name does not create an entry.
        entry.icon = m_icons.value(id);
        return entry;
    }
    // The Icon key an entry gives (a theme name or a path).
    void setIcon(const QString& id, const QString& icon) { m_icons.insert(id, icon); }
    Result<QStringList> commandLine(const DesktopEntry&) const override { return QStringList(); }
    Result<qint64> launch(const DesktopEntry&) const override { return Result<qint64>::failure(QStringLiteral("no")); }

private:
    QMap<QString, QString> m_names;
    QMap<QString, QString> m_icons;
};

// One of each kind of action, a macro holding a macro among them.
inline std::vector<std::pair<const char*, Action>> oneOfEachAction()
{
    const QString script = QStringLiteral("notify-send hi");
    // The labels are string literals, so their pointers stay valid after the return. The last
    // entry nests a filled macro and an empty one, which covers both recursion and an empty list.
    return {
        {"shortcut", Action::shortcut(1, ModifierSet{ModifierSet::command(), ModifierSet::shift()})},
        {"shortcut A without modifiers", Action::shortcut(0, ModifierSet())},
        {"openApp", Action::openApp(QStringLiteral("org.gnome.Calculator"))},
        {"openAppThenShortcut",
            Action::openAppThenShortcut(QStringLiteral("firefox-esr"), Shortcut{17, ModifierSet::control()})},
        {"toggleMute", Action::toggleMute()},
        {"openSettings", Action::openSettings()},
        {"openURL with blanks kept", Action::openURL(QStringLiteral(" debian.org \n"))},
        {"openFolder", Action::openFolder(QStringLiteral("~/Downloads"), true)},
        {"windowAction", Action::windowAction(WindowAction::prevDesktop)},
        {"systemControl", Action::systemControl(SystemAction::cycleWindows)},
        {"appleScript", Action::appleScript(script)},
        {"runShortcut", Action::runShortcut(QStringLiteral("Morning"))},
        {"wait", Action::wait(1500)},
        {"macro holding a macro",
            Action::macro({Action::openApp(QStringLiteral("org.gnome.TextEditor")),
                Action::macro({Action::wait(800), Action::shortcut(45, ModifierSet::control())}), Action::macro({})})},
    };
}

} // namespace pm::test
