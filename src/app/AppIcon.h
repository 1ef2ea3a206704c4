#pragma once

#include <QIcon>
#include <QString>

namespace pm {

// The program's own icon, named by its application ID.
// From `hicolorFolder` (a hicolor theme tree: NxN/apps/<ID>.png, or
// scalable/apps/<ID>.svg when it holds no PNG), else the desktop's icon
// theme; null when neither has it.
QIcon applicationIcon(const QString& hicolorFolder);
// Where an installed program's icons are: <prefix>/share/icons/hicolor
// beside <prefix>/bin.
QString installedIconFolder();

} // namespace pm
