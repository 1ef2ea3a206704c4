#pragma once

#include "core/Phrase.h"

#include <QByteArray>
#include <QList>

#include <stdexcept>

namespace pm {

// Why the phrase file could not be decoded or encoded.
class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace PhraseJson {

// The phrase file's bytes: pretty-printed, keys sorted, dates as ISO-8601
// UTC seconds, upper-case UUIDs. Throws JsonFormatError for a value that
// cannot be written as it is (a non-finite number, a macro nested too deeply,
// a text holding a lone surrogate).
QByteArray encode(const QList<Phrase>& phrases);

// Reads a whole phrase file; any fault anywhere fails the whole list.
QList<Phrase> decode(const QByteArray& bytes);

// ISO-8601 in UTC to the whole second, "2025-01-31T09:15:02Z".
QString formatDate(const QDateTime& t);

} // namespace PhraseJson
} // namespace pm
