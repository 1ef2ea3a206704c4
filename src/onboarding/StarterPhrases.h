#pragma once

#include "core/Action.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace pm {

class Clock;
class PhraseStore;

// The phrases a new user starts with, as one host's data: the fixed rows,
// the well-known applications (each added only when installed) and the
// examples the welcome and ready pages show next to them.
struct StarterRow {
    QString trigger;
    Action action;
};

// One starter application: the first of its IDs that is installed wins.
// The label and symbol show it on the welcome and ready pages.
struct StarterApp {
    QString trigger;
    QStringList ids;
    QString label; // "Terminal"
    QString symbol;
};

// One item of the welcome page's demonstration: what is said, the label of
// what it does and that label's symbol.
struct DemoItem {
    QString phrase;
    QString label;
    QString symbol;
};

// One example row of the ready page.
struct ExampleRow {
    QString phrase;
    QString label;
};

// A starter that takes the place of a fixed one whose action this desktop
// lacks, with the demonstration item that shows it.
struct SpareStarter {
    StarterRow row;
    DemoItem demo;
};

struct StarterSet {
    QList<StarterRow> fixed;
    QList<SpareStarter> spares; // in the order they are taken
    QList<StarterApp> apps;
    QList<DemoItem> demoItems; // six, shown in turn
    QList<ExampleRow> examples; // three
    // What stands in for an application that is not installed when no
    // other starter application is.
    DemoItem spareDemoItem;
    ExampleRow spareExample;
};

namespace starter {

// The Linux desktop's: the same functions with what works here (system
// controls where a chord differs between desktops) and desktop-entry IDs.
const StarterSet& linuxSet();
// The original platform's table, kept for its host.
const StarterSet& originalSet();
// The running host's.
const StarterSet& hostSet();

inline constexpr double cooldownSeconds = 2.0;
inline constexpr std::int64_t postLaunchDelayMs = 300;

// Whether an application's entry is installed, by its ID.
using IsInstalled = std::function<bool(const QString& id)>;

// Whether this desktop can run an action (as the editor marks them).
using IsAvailable = std::function<bool(const Action& action)>;

// The set as this desktop can run it: each fixed row whose action it lacks
// gives way, in its place, to the first spare it can run that is not taken
// yet (none left: the row goes), and the demonstration and examples show
// the spare instead, or the spare item when the row went. None: every
// action is available.
StarterSet forDesktop(const StarterSet& set, const IsAvailable& isAvailable);

struct SeedOutcome {
    bool skipped = false; // the list was not empty
    int added = 0;
    int failed = 0; // adds the store refused
    QString reason; // the first refusal's, when any
};

// Adds the starter set to an empty list, one add per phrase, and nothing to
// a list that holds any phrase. A refused add is logged as a failure and the
// next row follows.
SeedOutcome seedDefaults(PhraseStore& store, const StarterSet& set, const IsInstalled& isInstalled, const Clock& clock);

// The set as the welcome and ready pages show it on this computer: an item
// for a starter application that is not installed (whose phrase the seeding
// skips) gives way to an installed starter application not shown yet, else
// to the spare item, so that every phrase shown is one the user gets.
StarterSet shownOn(const StarterSet& set, const IsInstalled& isInstalled);

} // namespace starter
} // namespace pm
