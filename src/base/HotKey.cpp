/*
 * Converts a key combination to and from its stored JSON text, and to a readable label. Reading
 * passes both numbers through one strict check, so a bad field turns down the whole text rather
 * than giving half a combination.
 */
#include "base/HotKey.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace pm {

namespace {

std::optional<std::int64_t> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Refused here because the casts in fromStored would quietly change such a value: 4294967296
    // would become 0.
    if (d != std::floor(d) || d < 0 || d > 4294967295.0)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

} // namespace

std::optional<HotKey> HotKey::fromStored(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const auto key = wholeNumber(doc.object().value(QLatin1String("carbonKeyCode")));
    const auto modifiers = wholeNumber(doc.object().value(QLatin1String("carbonModifiers")));
    // The key code must also fit its 16-bit field: 65536 would be cut to 0, a different key.
    if (!key || !modifiers || *key > 0xFFFF)
        return std::nullopt;
    return HotKey{static_cast<std::uint16_t>(*key), static_cast<std::uint32_t>(*modifiers)};
}

QString HotKey::toStored() const
{
    QJsonObject o;
    o.insert(QLatin1String("carbonKeyCode"), carbonKeyCode);
    // Widened because a 32-bit unsigned number converts to several QJsonValue types equally well
    // and would not compile.
    o.insert(QLatin1String("carbonModifiers"), static_cast<qint64>(carbonModifiers));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString HotKey::describe() const
{
    QStringList parts;
    if (carbonModifiers & controlFlag)
        parts << QStringLiteral("Ctrl");
    if (carbonModifiers & optionFlag)
        parts << QStringLiteral("Alt");
    if (carbonModifiers & shiftFlag)
        parts << QStringLiteral("Shift");
    if (carbonModifiers & commandFlag)
        parts << QStringLiteral("Super");
    parts << QStringLiteral("#%1").arg(carbonKeyCode);
    return parts.join(QLatin1Char('+'));
}

} // namespace pm
