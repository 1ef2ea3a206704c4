#pragma once

#include "app/WindowContext.h"
#include "design/Animator.h"
#include "settings/SettingsTabInterface.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace pm {

class EngineLevelSource;
class ListeningHeroCard;
class PMSidebarItem;
class PMNotSavedStrip;
class PMText;

// The settings window's whole content, 960 by 680: the sidebar (header,
// listening card, one item per tab with its badge, the version) and the page
// of the selected tab. A page is built afresh each time its tab is selected
// and deleted when another one is, so it always starts from its first state.
class SettingsRootView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 960;
    static constexpr int windowHeight = 680;
    static constexpr int sidebarWidth = 240;

    SettingsRootView(const WindowContext& context, SettingsTabs tabs, QWidget* parent = nullptr,
        AnimationClock* animationClock = nullptr);
    // The program's window with its own tabs.
    explicit SettingsRootView(const WindowContext& context, QWidget* parent = nullptr);
    ~SettingsRootView() override;

    // Shows the page of the tab at `index` (in the sidebar's order); the
    // selected one again changes nothing.
    void select(int index);
    int selectedIndex() const { return m_selected; }
    QWidget* currentPage() const { return m_page; }
    const SettingsTabs& tabs() const { return m_tabs; }
    const std::vector<PMSidebarItem*>& sidebarItems() const { return m_items; }
    ListeningHeroCard* heroCard() const { return m_hero; }
    PMNotSavedStrip* notSavedStrip() const { return m_notSaved; }
    QString versionText() const;
    // "v" and the short version, "1.0" when the program has none.
    static QString versionLabel(const QString& shortVersion);

private:
    QWidget* buildSidebar();
    void refreshBadges();
    void startFade(const QPixmap& previous);

    WindowContext m_context;
    SettingsTabs m_tabs;
    AnimationClock* m_clock;
    std::unique_ptr<EngineLevelSource> m_levels;
    std::vector<PMSidebarItem*> m_items;
    ListeningHeroCard* m_hero = nullptr;
    PMText* m_version = nullptr;
    PMNotSavedStrip* m_notSaved = nullptr;
    QWidget* m_pageArea = nullptr;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_fade;
    int m_selected = -1;
};

} // namespace pm
