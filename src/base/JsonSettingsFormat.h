#pragma once

#include <QByteArray>
#include <QVariantMap>

#include <optional>

namespace pm {

// The preferences file: one flat JSON object. It keeps value types: an int
// reads back as an int, a double (also 2.0) as a double, a bool as a bool.
// A top-level value that cannot be decoded is left out; text that is not a
// JSON object at all (or is not UTF-8) reads as none. Empty text is an empty
// map.
std::optional<QVariantMap> readJsonSettings(const QByteArray& data);
QByteArray writeJsonSettings(const QVariantMap& map);

} // namespace pm
