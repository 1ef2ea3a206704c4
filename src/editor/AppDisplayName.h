#pragma once

#include <QString>

namespace pm {

class ApplicationCatalog;

// The name an application is shown by: its desktop entry's Name when the
// catalog knows the identifier; else the identifier's last dot-separated piece
// capitalised ("org.gnome.Calculator" gives "Calculator", "vscode" "Vscode").
// An empty identifier gives an empty name. `applications` may be null.
QString appDisplayName(const QString& bundleID, const ApplicationCatalog* applications);

} // namespace pm
