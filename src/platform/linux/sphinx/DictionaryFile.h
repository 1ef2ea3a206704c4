#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace pm::sphinx {

// The pronunciations of `words` in a dictionary file of the decoder's text
// format ("word PH ON ES", alternates as "word(2) ..."), alternates in file
// order. Words the file lacks are absent; an unreadable file gives nothing.
QHash<QString, QStringList> dictionaryEntries(const QString& path, const QSet<QString>& words);

// Writes entries in that format; false if the file cannot be written.
bool writeDictionary(const QString& path, const QHash<QString, QStringList>& entries);

} // namespace pm::sphinx
