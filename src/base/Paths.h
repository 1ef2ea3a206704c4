#pragma once

#include <QString>

namespace pm::Paths {

// $XDG_DATA_HOME/Parlomatic, default ~/.local/share/Parlomatic. Read afresh
// each call so tests can point XDG_DATA_HOME elsewhere.
QString productFolder();
QString phraseFile(); // config.json
QString soundsFolder(); // sounds/
QString crashesFolder(); // crashes/
QString lmFolder(); // lm/
QString logFolder(); // logs/
QString logFile(); // logs/parlomatic.log
// $XDG_CONFIG_HOME (default ~/.config): preferences and autostart live below it.
QString configHome();
// Creates the folder and missing parents; best effort, returns success.
bool ensureFolder(const QString& path);

} // namespace pm::Paths
