#pragma once

#include <QString>

#include <functional>

namespace pm {

// Where a speech model's files are: the folder the environment variable
// `variable` names, else the first of the user's data folder, the install
// prefix's and the build's (`buildFolder`, where install-deps puts it) for
// which `holds` is true; the user's when none is.
QString findModelFolder(const char* variable, const QString& name, const QString& buildFolder,
    const std::function<bool(const QString&)>& holds);

} // namespace pm
