/*
 * Keeps the fixed facts of each settings tab in one table and looks them up by the enum's value.
 * The lookup goes by position, so the enum and the table must keep the same order; fromRaw goes
 * the other way and searches the table for the text. Every call builds its string afresh, and a
 * description gets the host's word for the computer at that moment.
 */
#include "settings/PMSettingsTab.h"

#include "platform/HostWords.h"

#include <array>

namespace pm::settingsTab {

namespace {

// A description's %1 is the host's word for the computer.
struct Row {
    PMSettingsTab tab;
    const char16_t* raw;
    const char16_t* title;
    const char16_t* icon;
    const char16_t* pageTitle; // null: the title
    const char16_t* description;
};

// The enum's value is the index: feedback is 5, so it must be the sixth row. A row out of place
// would silently give one tab the texts of another.
constexpr std::array<Row, 6> rows{{
    {PMSettingsTab::phrases, u"phrases", u"Phrases", u"quote.bubble", nullptr, u""},
    {PMSettingsTab::general, u"general", u"General", u"slider.horizontal.3", nullptr,
        u"Startup, feedback, and behavior preferences."},
    {PMSettingsTab::advanced, u"advanced", u"Advanced", u"wrench.and.screwdriver", nullptr,
        u"Power-user controls. Tune for your environment."},
    {PMSettingsTab::permissions, u"permissions", u"Permissions", u"lock.shield", nullptr,
        u"Parlomatic needs these to listen and fire shortcuts. Audio never leaves your %1."},
    {PMSettingsTab::about, u"about", u"About", u"info.circle", nullptr, u"Parlomatic — voice shortcuts for your %1."},
    {PMSettingsTab::feedback, u"feedback", u"Feedback", u"bubble.left.and.exclamationmark.bubble.right",
        u"Send feedback", u"Bug, feature request, or note. We read every one."},
}};

constexpr std::array<PMSettingsTab, 6> cases{PMSettingsTab::phrases, PMSettingsTab::general, PMSettingsTab::advanced,
    PMSettingsTab::permissions, PMSettingsTab::about, PMSettingsTab::feedback};

// at() throws for a value beyond the table, such as a tab added to the enum without a row.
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

QString pageTitle(PMSettingsTab tab)
{
    const Row& r = row(tab);
    return QString::fromUtf16(r.pageTitle ? r.pageTitle : r.title);
}

QString description(PMSettingsTab tab)
{
    const QString text = QString::fromUtf16(row(tab).description);
    // QString::arg warns at run time when the text has no placeholder, so it is called only where
    // %1 occurs.
    return text.contains(QLatin1String("%1")) ? text.arg(hostWord(HostWord::computer)) : text;
}

} // namespace pm::settingsTab
