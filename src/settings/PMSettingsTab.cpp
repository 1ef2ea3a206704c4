#include "settings/PMSettingsTab.h"

#include <array>

namespace pm::settingsTab {

namespace {

struct Row {
    PMSettingsTab tab;
    const char16_t* raw;
    const char16_t* title;
    const char16_t* icon;
};

constexpr std::array<Row, 6> rows{{
    {PMSettingsTab::phrases, u"phrases", u"Phrases", u"quote.bubble"},
    {PMSettingsTab::general, u"general", u"General", u"slider.horizontal.3"},
    {PMSettingsTab::advanced, u"advanced", u"Advanced", u"wrench.and.screwdriver"},
    {PMSettingsTab::permissions, u"permissions", u"Permissions", u"lock.shield"},
    {PMSettingsTab::about, u"about", u"About", u"info.circle"},
    {PMSettingsTab::feedback, u"feedback", u"Feedback", u"bubble.left.and.exclamationmark.bubble.right"},
}};

constexpr std::array<PMSettingsTab, 6> cases{PMSettingsTab::phrases, PMSettingsTab::general, PMSettingsTab::advanced,
    PMSettingsTab::permissions, PMSettingsTab::about, PMSettingsTab::feedback};

const Row& row(PMSettingsTab tab) { return rows.at(static_cast<std::size_t>(tab)); }

} // namespace

std::span<const PMSettingsTab> allCases() { return cases; }

QString rawValue(PMSettingsTab tab) { return QString::fromUtf16(row(tab).raw); }

std::optional<PMSettingsTab> fromRaw(QStringView raw)
{
    for (const Row& r : rows)
        if (raw == QStringView(r.raw))
            return r.tab;
    return std::nullopt;
}

QString title(PMSettingsTab tab) { return QString::fromUtf16(row(tab).title); }

QString icon(PMSettingsTab tab) { return QString::fromUtf16(row(tab).icon); }

} // namespace pm::settingsTab
