#pragma once

#include <QByteArray>
#include <QSettings>

namespace pm {

// A QSettings format storing one flat JSON object. Unlike the INI format it
// keeps value types: an int reads back as an int, a double (also 2.0) as a
// double, a bool as a bool.
QSettings::Format jsonSettingsFormat();

// True when `data` is what the format can read: empty, or a JSON object.
bool isReadableJsonSettings(const QByteArray& data);

} // namespace pm
