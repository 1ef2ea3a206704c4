#include "platform/linux/session/XdgAutostartLoginItem.h"

#include "base/Paths.h"
#include "session/LauncherEntry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pm {

namespace {

// Exec arguments with reserved characters go in double quotes, where '"',
// '`', '$' and '\' are escaped with a backslash; '%' is doubled (field codes).
// In the file a backslash is itself escaped once more (the string type).
QString quotedExecArgument(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped;
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg) {
        if (reserved.contains(c))
            needsQuotes = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            escaped += QLatin1Char('\\');
        if (c == '%')
            escaped += QLatin1Char('%');
        escaped += c;
    }
    if (needsQuotes)
        escaped = QLatin1Char('"') + escaped + QLatin1Char('"');
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return escaped;
}

// A plain string value: only the string type's own escapes.
QString escapedStringValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == '\\')
            escaped += QStringLiteral("\\\\");
        else if (c == '\n')
            escaped += QStringLiteral("\\n");
        else if (c == '\t')
            escaped += QStringLiteral("\\t");
        else if (c == '\r')
            escaped += QStringLiteral("\\r");
        else if (c == ' ' && escaped.isEmpty())
            escaped += QStringLiteral("\\s"); // a leading space would be trimmed away
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString program)
    : m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{
}

QString XdgAutostartLoginItem::entryPath() const
{
    return Paths::configHome() + QStringLiteral("/autostart/" PARLOMATIC_APP_ID ".desktop");
}

QString XdgAutostartLoginItem::entryText(const QString& program)
{
    // The launcher's entry, started by this program's own path (a copy in a
    // build folder is not on PATH) and marked for the session's autostart.
    // TryExec names the same file, so a session skips the entry once the
    // program is removed (a package removal leaves the user's entry behind).
    const QString path = QFileInfo(program).absoluteFilePath();
    QStringList lines = QString::fromUtf8(launcherEntryText).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("TryExec=")); });
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("Exec="))) {
            lines[i] = QStringLiteral("Exec=") + quotedExecArgument(path);
            lines.insert(++i, QStringLiteral("TryExec=") + escapedStringValue(path));
        }
    }
    lines << QStringLiteral("X-GNOME-Autostart-enabled=true");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool XdgAutostartLoginItem::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup
            && (line == QLatin1String("Hidden=true") || line == QLatin1String("X-GNOME-Autostart-enabled=false")))
            return false;
    }
    return true;
}

Status XdgAutostartLoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path))
            return failed(QStringLiteral("Couldn't remove the autostart entry %1").arg(path));
        return succeeded();
    }
    if (!Paths::ensureFolder(QFileInfo(path).absolutePath()))
        return failed(QStringLiteral("Couldn't create the autostart folder for %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("Couldn't write the autostart entry %1: %2").arg(path, file.errorString()));
    file.write(entryText(m_program).toUtf8());
    if (!file.commit())
        return failed(QStringLiteral("Couldn't write the autostart entry %1: %2").arg(path, file.errorString()));
    return succeeded();
}

std::unique_ptr<LoginItem> makeLoginItem() { return std::make_unique<XdgAutostartLoginItem>(); }

} // namespace pm
