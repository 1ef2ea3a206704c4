#pragma once

#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace pm {

// One tab of the settings window: its sidebar entry and its page. A tab is
// built once with the window's context (WindowContext); the window asks it
// for a fresh page each time the tab is selected and deletes the page when
// another tab is, so every page starts from its first state and reads the
// preferences it binds again.
class SettingsTab {
public:
    virtual ~SettingsTab() = default;

    virtual QString title() const = 0;
    // A name of the symbol table (design/Symbols.h).
    virtual QString symbolName() const = 0;
    // The sidebar badge ("3", "!"), empty for none. Asked again whenever the
    // phrases or the permissions change.
    virtual QString badge() const { return {}; }
    // The page, a child of `parent`.
    virtual QWidget* buildPage(QWidget* parent) = 0;
};

using SettingsTabs = std::vector<std::unique_ptr<SettingsTab>>;

} // namespace pm
