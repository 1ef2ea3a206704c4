/*
 * Defines the starter phrases and decides which of them a given machine gets. A StarterSet holds
 * fixed rows, spare rows, applications, and the demonstration items and examples that advertise
 * them. forDesktop() swaps or drops fixed rows the desktop cannot run, shownOn() swaps displayed
 * applications that are not installed, and seedDefaults() writes the phrases to an empty store.
 * The first two return changed copies, so the shared static sets stay as built. The lists are
 * linked only by the trigger text, which must match exactly between them.
 */
#include "onboarding/StarterPhrases.h"

#include "base/AppLog.h"
#include "base/Clock.h"
#include "core/PhraseStore.h"
#include "platform/HostWords.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace pm::starter {
namespace {

Action keys(std::uint16_t keyCode, ModifierSet modifiers) { return Action::shortcut(keyCode, modifiers); }

// macOS virtual key codes, the phrase file's own.
constexpr std::uint16_t key3 = 20;
// These codes name key positions and do not count up with the digits: 4 is 21 but 5 is 23, so a
// further key has to be looked up, not worked out.
constexpr std::uint16_t key4 = 21;
constexpr std::uint16_t key5 = 23;
constexpr std::uint16_t keyF = 3;
constexpr std::uint16_t keyH = 4;
constexpr std::uint16_t keyQ = 12;
constexpr std::uint16_t keyF11 = 103;

// The IDs of each application are in order of preference, because installedID() takes the first
// one installed. A trigger renamed here must be renamed in demoItems and examples too, or their
// replacements will no longer be found.
StarterSet makeLinuxSet()
{
    StarterSet set;
    // Print and its variants are not keys of the phrase file's table, and
    // the area and recording chords differ between desktops: the system
    // controls know each desktop's way.
    set.fixed = {
        {QStringLiteral("mute parlomatic"), Action::toggleMute()},
        {QStringLiteral("open parlomatic"), Action::openSettings()},
        {QStringLiteral("take screenshot"), Action::systemControl(SystemAction::screenshotFull)},
        {QStringLiteral("screenshot area"), Action::systemControl(SystemAction::screenshotSelection)},
        {QStringLiteral("record screen"), Action::systemControl(SystemAction::screenRecording)},
        {QStringLiteral("hide everything"), Action::windowAction(WindowAction::showDesktop)},
        // F11 is full screen in the applications of every desktop.
        {QStringLiteral("full screen"), keys(keyF11, ModifierSet())},
        {QStringLiteral("lock screen"), Action::systemControl(SystemAction::lockScreen)},
    };
    // Where a desktop has no chord for the area or the recording (openbox,
    // for one), these take their place: they work on every desktop.
    set.spares = {
        {{QStringLiteral("volume up"), Action::systemControl(SystemAction::volumeUp)},
            {QStringLiteral("volume up"), QStringLiteral("Volume Up"), QStringLiteral("speaker.wave.3")}},
        {{QStringLiteral("volume down"), Action::systemControl(SystemAction::volumeDown)},
            {QStringLiteral("volume down"), QStringLiteral("Volume Down"), QStringLiteral("speaker.wave.1")}},
        {{QStringLiteral("pause music"), Action::systemControl(SystemAction::mediaPlayPause)},
            {QStringLiteral("pause music"), QStringLiteral("Play / Pause"), QStringLiteral("playpause")}},
    };
    // The entries as the packages install them: Debian 12's for the
    // terminals and file managers (caja's own entry starts the desktop
    // too, its browser entry only a window); the vendor's package, then the
    // community one, for Claude; the vendor's package and Flathub's for
    // Slack. ChatGPT has no Linux build.
    set.apps = {
        {QStringLiteral("open claude"), {QStringLiteral("com.anthropic.Claude"), QStringLiteral("claude-desktop")},
            QStringLiteral("Claude"), QStringLiteral("sparkles")},
        {QStringLiteral("open slack"), {QStringLiteral("slack"), QStringLiteral("com.slack.Slack")},
            QStringLiteral("Slack"), QStringLiteral("quote.bubble")},
        {QStringLiteral("open terminal"),
            {QStringLiteral("org.gnome.Terminal"), QStringLiteral("org.gnome.Console"),
                QStringLiteral("org.kde.konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("lxterminal"),
                QStringLiteral("debian-xterm")},
            QStringLiteral("Terminal"), QStringLiteral("terminal")},
        {QStringLiteral("open ") + hostWord(HostWord::fileManager),
            {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("org.kde.dolphin"), QStringLiteral("thunar"),
                QStringLiteral("nemo"), QStringLiteral("caja-browser"), QStringLiteral("pcmanfm")},
            QStringLiteral("Files"), QStringLiteral("folder")},
    };
    // The spare item and spare example repeat fixed rows that their own lists do not otherwise
    // show, so filling in with one adds no duplicate of an original entry.
    set.spareDemoItem = {QStringLiteral("full screen"), QStringLiteral("Full Screen"), QStringLiteral("macwindow")};
    set.spareExample = {QStringLiteral("hide everything"), QStringLiteral("Desktop")};
    set.demoItems = {
        {QStringLiteral("open claude"), QStringLiteral("Claude"), QStringLiteral("sparkles")},
        {QStringLiteral("take screenshot"), QStringLiteral("Screenshot"), QStringLiteral("camera")},
        {QStringLiteral("screenshot area"), QStringLiteral("Area"), QStringLiteral("viewfinder")},
        {QStringLiteral("record screen"), QStringLiteral("Recording"), QStringLiteral("record.circle")},
        {QStringLiteral("lock screen"), QStringLiteral("Lock"), QStringLiteral("lock.fill")},
        {QStringLiteral("hide everything"), QStringLiteral("Desktop"), QStringLiteral("eye.slash")},
    };
    set.examples = {
        {QStringLiteral("open claude"), QStringLiteral("Open Claude")},
        {QStringLiteral("take screenshot"), QStringLiteral("Screenshot")},
        {QStringLiteral("lock screen"), QStringLiteral("Lock")},
    };
    return set;
}

// The set in macOS terms: key chords take the place of system controls, and the application IDs
// are bundle identifiers. It has no spares, so forDesktop() would drop an unavailable row instead
// of replacing it.
StarterSet makeOriginalSet()
{
    const ModifierSet commandShift{ModifierSet::command(), ModifierSet::shift()};
    StarterSet set;
    set.fixed = {
        {QStringLiteral("mute parlomatic"), Action::toggleMute()},
        {QStringLiteral("open parlomatic"), Action::openSettings()},
        {QStringLiteral("take screenshot"), keys(key3, commandShift)},
        {QStringLiteral("screenshot area"), keys(key4, commandShift)},
        {QStringLiteral("record screen"), keys(key5, commandShift)},
        {QStringLiteral("hide everything"), keys(keyH, ModifierSet{ModifierSet::command(), ModifierSet::option()})},
        {QStringLiteral("full screen"), keys(keyF, ModifierSet{ModifierSet::command(), ModifierSet::control()})},
        {QStringLiteral("lock screen"), keys(keyQ, ModifierSet{ModifierSet::command(), ModifierSet::control()})},
    };
    set.apps = {
        {QStringLiteral("open claude"), {QStringLiteral("com.anthropic.claudefordesktop")}, QStringLiteral("Claude"),
            QStringLiteral("sparkles")},
        {QStringLiteral("open chatgpt"), {QStringLiteral("com.openai.chat")}, QStringLiteral("ChatGPT"),
            QStringLiteral("sparkles")},
        {QStringLiteral("open slack"), {QStringLiteral("com.tinyspeck.slackmacgap")}, QStringLiteral("Slack"),
            QStringLiteral("quote.bubble")},
        {QStringLiteral("open terminal"), {QStringLiteral("com.apple.Terminal")}, QStringLiteral("Terminal"),
            QStringLiteral("terminal")},
        {QStringLiteral("open finder"), {QStringLiteral("com.apple.finder")}, QStringLiteral("Finder"),
            QStringLiteral("folder")},
    };
    // The labels here spell out the chords given in the fixed rows above, so a changed chord needs
    // its label changed as well.
    set.spareDemoItem = {QStringLiteral("full screen"), QStringLiteral("⌃⌘F"), QStringLiteral("macwindow")};
    set.spareExample = {QStringLiteral("hide everything"), QStringLiteral("⌘⌥H")};
    set.demoItems = {
        {QStringLiteral("open claude"), QStringLiteral("Claude"), QStringLiteral("sparkles")},
        {QStringLiteral("take screenshot"), QStringLiteral("⌘⇧3"), QStringLiteral("camera")},
        {QStringLiteral("screenshot area"), QStringLiteral("⌘⇧4"), QStringLiteral("viewfinder")},
        {QStringLiteral("record screen"), QStringLiteral("⌘⇧5"), QStringLiteral("record.circle")},
        {QStringLiteral("lock screen"), QStringLiteral("⌃⌘Q"), QStringLiteral("lock.fill")},
        {QStringLiteral("hide everything"), QStringLiteral("⌘⌥H"), QStringLiteral("eye.slash")},
    };
    set.examples = {
        {QStringLiteral("open claude"), QStringLiteral("Open Claude")},
        {QStringLiteral("take screenshot"), QStringLiteral("⌘⇧3")},
        {QStringLiteral("lock screen"), QStringLiteral("⌃⌘Q")},
    };
    return set;
}

// Each starter gets a fresh UUID and the time of the clock passed in, along with the cooldown and
// launch delay common to all starters.
Phrase starterPhrase(const QString& trigger, const Action& action, const Clock& clock)
{
    return Phrase::make(
        QUuid::createUuid(), trigger, action, true, cooldownSeconds, postLaunchDelayMs, clock.wallNow(), std::nullopt);
}

// The first of the application's IDs that is installed; empty when none is.
QString installedID(const StarterApp& app, const IsInstalled& isInstalled)
{
    // With the fourth and sixth IDs installed, the fourth is returned. Without an isInstalled
    // function no ID matches, so the application counts as not installed.
    for (const QString& id : app.ids)
        if (isInstalled && isInstalled(id))
            return id;
    return {};
}

// True when the store took it; a refusal is logged, never reported as added,
// and the first one's reason kept.
bool tryAdd(PhraseStore& store, const Phrase& phrase, QString& reason)
{
    // Only a StoreError becomes a counted failure; any other exception leaves seedDefaults() with
    // the phrases added so far still in the store.
    try {
        store.add(phrase);
        return true;
    } catch (const StoreError& error) {
        const QString why = QString::fromUtf8(error.what());
        appLog::coordinator().error("seed: could not add '%1': %2", {pub(phrase.trigger), pub(why)});
        if (reason.isEmpty())
            reason = why;
        return false;
    }
}

} // namespace

// Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
// callers may hold on to the reference or its address.
const StarterSet& linuxSet()
{
    static const StarterSet set = makeLinuxSet();
    return set;
}

const StarterSet& originalSet()
{
    static const StarterSet set = makeOriginalSet();
    return set;
}

// The onboarding options keep this set's address as their default, so it must go on returning a
// long-lived object and not a temporary.
const StarterSet& hostSet() { return linuxSet(); }

// Each fixed row that cannot run gives its place to the first available spare not yet used, or
// goes if there is none. Say the area and recording rows are unavailable and the volume controls
// work: they become "volume up" and "volume down", the list keeps its eight rows, and the
// demonstration items for the two change with them. Applications are left alone.
StarterSet forDesktop(const StarterSet& set, const IsAvailable& isAvailable)
{
    // Without a check the set is returned as it stands, spares unused.
    if (!isAvailable)
        return set;
    StarterSet shown = set;
    shown.fixed.clear();
    // Starts with all fixed triggers, even those about to be dropped, so a spare can never repeat
    // one; used spares are added as they are taken.
    QStringList taken;
    for (const StarterRow& row : set.fixed)
        taken << row.trigger;
    // What each row that gave way shows instead; none for a row that went.
    QHash<QString, std::optional<DemoItem>> replaced;
    for (const StarterRow& row : set.fixed) {
        if (isAvailable(row.action)) {
            shown.fixed << row;
            continue;
        }
        const auto spare = std::find_if(set.spares.begin(), set.spares.end(),
            [&](const SpareStarter& s) { return !taken.contains(s.row.trigger) && isAvailable(s.row.action); });
        if (spare == set.spares.end()) {
            // An empty optional marks a dropped row, while a trigger missing from the hash means
            // the row stayed. The loops below rely on that difference.
            replaced.insert(row.trigger, std::nullopt);
            continue;
        }
        taken << spare->row.trigger;
        shown.fixed << spare->row;
        replaced.insert(row.trigger, spare->demo);
    }
    // A replaced row shows its spare's item, and a dropped one falls back to the set's
    // spareDemoItem. Application phrases are not in the hash and pass through unchanged.
    for (DemoItem& item : shown.demoItems)
        if (const auto it = replaced.constFind(item.phrase); it != replaced.cend())
            item = it->value_or(set.spareDemoItem);
    // Examples have no symbol, so only the phrase and label of the spare's item are carried over.
    for (ExampleRow& example : shown.examples)
        if (const auto it = replaced.constFind(example.phrase); it != replaced.cend())
            example = *it ? ExampleRow{(*it)->phrase, (*it)->label} : set.spareExample;
    return shown;
}

// One refused phrase does not stop the rest, and nothing is rolled back. With eight fixed rows and
// two installed applications, one of them refused, the outcome is 9 added and 1 failed.
SeedOutcome seedDefaults(PhraseStore& store, const StarterSet& set, const IsInstalled& isInstalled, const Clock& clock)
{
    const auto& log = appLog::coordinator();
    log.info("seedDefaults called; current count=%1", {pub(store.phrases().size())});
    SeedOutcome outcome;
    // Any existing phrase stops the seeding, so a second call cannot add duplicates or bring back
    // starters the user deleted from a list that still has others.
    if (!store.phrases().isEmpty()) {
        log.info("seedDefaults: store non-empty, skipping.");
        outcome.skipped = true;
        return outcome;
    }
    // The conditional yields the counter itself, not a copy, so the single increment lands in the
    // right field.
    auto count = [&outcome](bool added) { ++(added ? outcome.added : outcome.failed); };
    for (const StarterRow& row : set.fixed)
        count(tryAdd(store, starterPhrase(row.trigger, row.action, clock), outcome.reason));
    for (const StarterApp& app : set.apps) {
        // The phrase stores the ID found at this moment. A missing application is logged and
        // passed over without counting as a failure.
        const QString found = installedID(app, isInstalled);
        if (found.isEmpty()) {
            log.info(
                "seed: skipped '%1' — app not installed (%2)", {pub(app.trigger), pub(app.ids.join(QLatin1Char(',')))});
            continue;
        }
        const bool added = tryAdd(store, starterPhrase(app.trigger, Action::openApp(found), clock), outcome.reason);
        count(added);
        if (added)
            log.info("seed: added '%1' (%2)", {pub(app.trigger), pub(found)});
    }
    log.info("seedDefaults finished; final count=%1", {pub(store.phrases().size())});
    return outcome;
}

// Affects only what is displayed, the demonstration items and the examples; the applications and
// fixed rows in the copy are unchanged.
StarterSet shownOn(const StarterSet& set, const IsInstalled& isInstalled)
{
    StarterSet shown = set;
    // Returns null for a phrase that belongs to no application, which mend() takes as a sign to
    // leave the item alone. The pointer refers into the caller's set.
    const auto appOf = [&set](const QString& phrase) -> const StarterApp* {
        for (const StarterApp& app : set.apps)
            if (app.trigger == phrase)
                return &app;
        return nullptr;
    };
    // Each list takes the installed applications it does not show yet, in order.
    const auto mend = [&](auto& items, auto fromApp, const auto& spare) {
        // Holds every phrase the list shows at the start, so an application already on display is
        // not chosen again as a replacement.
        QStringList used;
        for (const auto& item : items)
            used << item.phrase;
        for (auto& item : items) {
            const StarterApp* app = appOf(item.phrase);
            if (!app || !installedID(*app, isInstalled).isEmpty())
                continue;
            // Searches in the set's order: if the first application is missing, the second too,
            // and the third is installed, the third takes the first one's place. If none is left,
            // the spare is used.
            const auto other = std::find_if(set.apps.begin(), set.apps.end(), [&](const StarterApp& a) {
                return !used.contains(a.trigger) && !installedID(a, isInstalled).isEmpty();
            });
            item = other != set.apps.end() ? fromApp(*other) : spare;
            // Recorded at once, so the next missing application in the same list gets a different
            // replacement.
            used << item.phrase;
        }
    };
    mend(
        shown.demoItems,
        [](const StarterApp& app) {
            return DemoItem{app.trigger, app.label, app.symbol};
        },
        set.spareDemoItem);
    // The list is mended apart from the demonstration items, with its own record of used phrases,
    // so both may show the same substitute application.
    mend(
        shown.examples,
        [](const StarterApp& app) {
            return ExampleRow{app.trigger, QStringLiteral("Open ") + app.label};
        },
        set.spareExample);
    return shown;
}

} // namespace pm::starter
