#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace pm::sphinx {

// PocketSphinx ends the whole process (exit, or a crash on the way out) on
// some damaged model files, and only returns null on others. A model is
// therefore loaded first in a child process, once per state of its files:
// what the trial showed is kept for the process, so a model that cannot load
// is not tried again until its files change (a reinstall).
enum class TrialOutcome {
    loads,
    fails,
    unknown, // the trial itself could not run or took too long
};

// What the user is told when the en-us model cannot be used.
inline const QString missingModelText = QStringLiteral("Speech model not installed — install pocketsphinx-en-us");
inline const QString damagedModelText = QStringLiteral("Speech model damaged — reinstall pocketsphinx-en-us");

// The model's files as they are now (names, sizes, times): `folder`'s
// entries and the `files` named.
QByteArray modelStamp(const QString& folder, const QStringList& files);

// What is known of the model with that stamp; unknown before its trial.
TrialOutcome knownOutcome(const QByteArray& stamp);

// Runs `load` (true when the model loaded) in a child process, unless the
// outcome for `stamp` is known already, and keeps the answer.
TrialOutcome tryLoading(const QByteArray& stamp, const std::function<bool()>& load,
    std::chrono::milliseconds limit = std::chrono::seconds(30));

} // namespace pm::sphinx
