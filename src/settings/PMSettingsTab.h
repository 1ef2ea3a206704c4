#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace pm {

// The settings window's tabs, in the sidebar's order.
enum class PMSettingsTab { phrases, general, advanced, permissions, about, feedback };

namespace settingsTab {

// Every tab in the sidebar's order.
std::span<const PMSettingsTab> allCases();
// The case name, also the tab's identity.
QString rawValue(PMSettingsTab tab);
// Exactly one of the raw values, letter case included; anything else gives none.
std::optional<PMSettingsTab> fromRaw(QStringView raw);
// The sidebar's name of the tab.
QString title(PMSettingsTab tab);
// Above the page: the tab's title unless the page has its own.
QString pageTitle(PMSettingsTab tab);
// The line under the page's title; none for the phrases page, which counts
// its phrases there itself.
QString description(PMSettingsTab tab);
// A name of the symbol table (design/Symbols.h).
QString icon(PMSettingsTab tab);

} // namespace settingsTab
} // namespace pm
