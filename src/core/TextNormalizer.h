#pragma once

#include <QString>
#include <QStringList>

namespace pm::TextNormalizer {

// Lower-cases the text, turns every scalar outside letters, marks and numbers
// into a space, and joins the remaining words with single spaces. Triggers and
// transcripts both go through it before they are compared.
QString normalize(const QString& text);

// The words of the normalised text, in order.
QStringList tokens(const QString& text);

} // namespace pm::TextNormalizer
