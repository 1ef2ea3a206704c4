/*
 * Turns an application identifier into readable text, asking the catalog first and falling back to
 * the identifier itself, so a null catalog, an unknown identifier or an entry with an empty name
 * still gives something to show.
 */
#include "editor/AppDisplayName.h"

#include "platform/Applications.h"

#include <QStringList>

namespace pm {
namespace {

// First letter of each blank-separated word in title case, the rest lower-case.
QString capitalized(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    // Walks whole code points, not UTF-16 units, so a letter outside the basic plane is cased as
    // one character.
    for (const char32_t c : text.toLower().toUcs4()) {
        const bool blank = QChar::isSpace(c);
        const char32_t shown = wordStart && !blank ? QChar::toTitleCase(c) : c;
        wordStart = blank;
        out.append(QString::fromUcs4(&shown, 1));
    }
    return out;
}

} // namespace

QString appDisplayName(const QString& bundleID, const ApplicationCatalog* applications)
{
    if (bundleID.isEmpty())
        return {};
    if (applications) {
        if (const std::optional<DesktopEntry> entry = applications->find(bundleID); entry && !entry->name.isEmpty())
            return entry->name;
    }
    // Empty pieces are skipped: "org.foo." gives "Foo", and an identifier of dots alone gives an
    // empty name.
    const QStringList pieces = bundleID.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : capitalized(pieces.last());
}

} // namespace pm
