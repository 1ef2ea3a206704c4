#pragma once

#include "app/WindowContext.h"
#include "base/Result.h"
#include "core/Phrase.h"
#include "settings/PMSettingsTab.h"
#include "settings/SettingsTabInterface.h"

#include <functional>
#include <memory>

namespace pm {

class ApplicationCatalog;
class PermissionManager;
class PhraseStore;

// What the phrases page hands the phrase editor when it opens it.
struct PhraseEditRequest {
    Phrase phrase; // the editor's own copy
    bool isNew = false;
    // Writes the finished phrase to the store (the editor stays open) and
    // says whether the store took it.
    std::function<Status(const Phrase&)> save;
    // The editor is done (Cancel, or Close after a save); writes nothing.
    std::function<void()> close;
    // The page: the editor is its child, so that it goes with the page.
    QWidget* page = nullptr;
};
using PhraseEditorOpener = std::function<void(const PhraseEditRequest& request)>;

// What the tabs take from the program besides the window context; each part
// may be missing.
struct SettingsParts {
    // Names of applications in summaries; none: names from the identifiers.
    std::shared_ptr<const ApplicationCatalog> applications;
    // Opens the phrase editor; none: Add and Edit only say so (editorRequested).
    PhraseEditorOpener openPhraseEditor;
};

// The sidebar badge of a tab: the number of phrases (all of them, enabled or
// not) on "Phrases" unless there are none, "!" on "Permissions" unless the
// microphone, speech recognition and event posting are all granted, nothing
// elsewhere.
QString settingsBadge(PMSettingsTab tab, const PhraseStore& phrases, const PermissionManager& permissions);

// A tab of the window with its title, symbol and badge; the pages derive from it.
class BasicSettingsTab : public SettingsTab {
public:
    BasicSettingsTab(PMSettingsTab tab, const WindowContext& context) : m_tab(tab), m_context(context) {}

    PMSettingsTab tab() const { return m_tab; }
    QString title() const override { return settingsTab::title(m_tab); }
    QString symbolName() const override { return settingsTab::icon(m_tab); }
    QString badge() const override { return settingsBadge(m_tab, m_context.phrases, m_context.permissions); }

protected:
    const WindowContext& context() const { return m_context; }

private:
    PMSettingsTab m_tab;
    WindowContext m_context;
};

// The window's tabs in the sidebar's order (SettingsTabOrder.cpp).
SettingsTabs makeSettingsTabs(const WindowContext& context, const SettingsParts& parts = {});

} // namespace pm
