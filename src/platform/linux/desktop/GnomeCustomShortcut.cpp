/*
 * Keeps one custom shortcut entry in GNOME's settings through the gsettings tool. An entry has two
 * parts: its fields (name, command, binding) under its own path, and that path in the media-keys
 * list of custom keybindings. set() is the way in: its first call compares both parts with the
 * wanted keys, later calls go to write() or remove(). m_hotKey is filled only after the settings
 * were found or written as wanted, so current() and registration() speak of a shortcut GNOME
 * holds.
 */
#include "platform/linux/desktop/GnomeCustomShortcut.h"

#include "platform/linux/desktop/GSettingsTool.h"

#include <QRegularExpression>
#include <QStringList>

namespace pm {
namespace {

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString listKey = QStringLiteral("custom-keybindings");

// The schema has no fixed place of its own, so the tool wants it as "schema:path"; the part after
// the colon picks this program's entry among the custom shortcuts.
QString bindingSchema()
{
    return QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:")
        + GnomeCustomShortcut::bindingPath();
}

// GVariant text of a string array: "['/a/', '/b/']" or "@as []".
QStringList parseList(const QString& text)
{
    QStringList out;
    // Inside the quotes an item is made of plain characters or of a backslash with the character
    // after it, so an escaped quote does not end the item. "@as []" has no quotes, matches nothing
    // and gives an empty list.
    static const QRegularExpression item(QStringLiteral("'((?:[^'\\\\]|\\\\.)*)'"));
    for (auto it = item.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QString quoted(const QString& s)
{
    QString escaped = s;
    // Backslashes go first; the other way round, those added in front of quotes would be doubled
    // too. it's becomes 'it\'s'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString listText(const QStringList& items)
{
    // An empty array has no element that shows its type, so the text names it: an array of
    // strings.
    if (items.isEmpty())
        return QStringLiteral("@as []");
    QStringList q;
    for (const QString& i : items)
        q << quoted(i);
    // The comma with a space is how gsettings prints a list. write() has this text compared with
    // what is read back, so the separator has to stay the same.
    return QLatin1Char('[') + q.join(QStringLiteral(", ")) + QLatin1Char(']');
}

Result<QStringList> bindingList()
{
    auto list = gsettings::get(mediaKeys, listKey);
    if (!list)
        return Result<QStringList>::failure(list.error());
    return parseList(*list);
}

} // namespace

GnomeCustomShortcut::GnomeCustomShortcut(shortcuts::EvdevForKey evdevForKey, QString program, QObject* parent)
    : HotKeyGrabber(parent)
    , m_evdevForKey(std::move(evdevForKey))
    , m_program(std::move(program))
{
}

QString GnomeCustomShortcut::bindingPath()
{
    return QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/parlomatic/");
}

Status GnomeCustomShortcut::set(std::optional<HotKey> hotKey)
{
    const bool atStart = !m_started;
    // Set before the first return, so a first call that fails still counts as the start and the
    // next one writes.
    m_started = true;
    std::optional<shortcuts::ShortcutText> text;
    if (hotKey) {
        text = shortcuts::shortcutText(*hotKey, m_evdevForKey);
        if (!text)
            return failed(QStringLiteral("This keyboard has no key for that shortcut"));
    }
    if (atStart) {
        // Only what GNOME already holds counts; nothing is written.
        m_hotKey.reset();
        if (!hotKey)
            return succeeded();
        auto list = bindingList();
        if (!list)
            return failed(QStringLiteral("GNOME's shortcuts cannot be read: %1").arg(list.error()));
        const auto binding = gsettings::get(bindingSchema(), QStringLiteral("binding"));
        // The path in the list and the binding must both fit. An entry whose fields remain but
        // whose path has left the list is one GNOME no longer uses.
        if (!list->contains(bindingPath()) || !binding || *binding != text->gtkAccelerator())
            return failed(QStringLiteral("GNOME has no custom shortcut for it (removed in GNOME's Settings?): "
                                         "record it again to set it."));
        m_hotKey = hotKey;
        return succeeded();
    }
    // Cleared before GNOME's settings are touched, so that a write or removal that fails part-way
    // leaves no shortcut reported as current.
    m_hotKey.reset();
    if (!hotKey)
        return remove();
    if (Status s = write(*text); !s)
        return s;
    m_hotKey = hotKey;
    return succeeded();
}

Status GnomeCustomShortcut::write(const shortcuts::ShortcutText& text)
{
    const QString schema = bindingSchema();
    const QString command = quoted(QString(m_program).replace(QLatin1Char('\''), QStringLiteral("'\\''")))
        + QLatin1Char(' ') + QString::fromLatin1(toggleArgument);
    // The fields are written before the path joins the list, so GNOME does not find a listed entry
    // with no command or keys. If one of them fails, the list is left as it was.
    for (const auto& [key, value] :
        {std::pair{QStringLiteral("name"), quoted(QStringLiteral("Parlomatic: mute or unmute"))},
            std::pair{QStringLiteral("command"), quoted(command)},
            std::pair{QStringLiteral("binding"), quoted(text.gtkAccelerator())}})
        if (Status s = gsettings::set(schema, key, value); !s)
            return failed(QStringLiteral("GNOME's shortcuts cannot be written: %1").arg(s.error()));
    const auto list = bindingList();
    if (!list)
        return failed(QStringLiteral("GNOME's shortcuts cannot be read: %1").arg(list.error()));
    // Recording a new combination finds the path already listed and changes the fields alone,
    // which keeps the path from being listed twice. The other programs' entries stay in front of
    // it.
    if (!list->contains(bindingPath())) {
        if (Status s = gsettings::setAndVerify(mediaKeys, listKey, listText(*list + QStringList{bindingPath()})); !s)
            return failed(QStringLiteral("GNOME's shortcuts cannot be written: %1").arg(s.error()));
    }
    return succeeded();
}

Status GnomeCustomShortcut::remove()
{
    const auto list = bindingList();
    if (!list)
        return failed(QStringLiteral("GNOME's shortcuts cannot be read: %1").arg(list.error()));
    QStringList others = *list;
    // Takes out duplicates of the path as well, and writes nothing when it was not listed. The
    // entry's fields stay behind; without the path in the list they have no effect.
    if (others.removeAll(bindingPath()) > 0)
        if (Status s = gsettings::set(mediaKeys, listKey, listText(others)); !s)
            return failed(QStringLiteral("GNOME's shortcuts cannot be written: %1").arg(s.error()));
    return succeeded();
}

QString GnomeCustomShortcut::registration() const
{
    if (!m_hotKey)
        return {};
    return QStringLiteral("Set as a custom shortcut in GNOME (Settings → Keyboard → Custom Shortcuts); it asks the "
                          "running Parlomatic to mute or unmute.");
}

} // namespace pm
