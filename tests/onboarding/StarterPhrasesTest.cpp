// The starter phrases: what an empty list receives on each host's table,
// with some of the applications installed in a private XDG data folder.

#include "base/Clock.h"
#include "base/Logger.h"
#include "core/PhraseStore.h"
#include "editor/DesktopCommands.h"
#include "onboarding/StarterPhrases.h"
#include "platform/Applications.h"
#include "support/AppsSandbox.h"
#include "support/FakePhraseStore.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

// Checks how a starter set becomes phrases in a store. The tests write desktop entries into a
// sandbox, pass a lookup over them to starter::seedDefaults, and compare the resulting phrases,
// the returned counts and the log lines with values written out by hand. The later tests first run
// the Linux table through starter::forDesktop, which swaps or drops rows that a given check
// refuses. The log is shared static state, so the fixture points it at a temporary file and
// detaches it again. The two list helpers reduce phrases and table rows to their triggers, so a
// mismatch in content or order prints as a readable list.
QStringList triggers(const QList<Phrase>& phrases)
{
    QStringList out;
    for (const Phrase& p : phrases)
        out << p.trigger;
    return out;
}

QStringList fixedTriggers(const StarterSet& set)
{
    QStringList out;
    for (const StarterRow& row : set.fixed)
        out << row.trigger;
    return out;
}

// The members are built before the constructor body runs, so logDir already exists when the log is
// pointed into it. Each test gets a new fixture, and with it a new log folder, application sandbox
// and clock.
class StarterPhrases : public ::testing::Test {
protected:
    StarterPhrases()
    {
        LogStore::setStderrEnabled(false);
        // Logging down to debug keeps the info lines that the tests look up by exact text; a
        // higher threshold could drop them.
        LogStore::setMinimumLevel(LogLevel::debug);
        LogStore::setFilePath(logDir.filePath(QStringLiteral("app.log")));
    }
    // A destructor body runs before the members are destroyed, so the log lets go of its file
    // before QTemporaryDir removes the folder.
    ~StarterPhrases() override { LogStore::setFilePath({}); }

    // Installs a desktop entry that the real lookup finds.
    void install(const QString& id) const
    {
        apps.writeApp(apps.systemApps(0), id + QStringLiteral(".desktop"), "/bin/true");
    }
    // The lambda captures no sandbox and looks the entry up when it is called. Entries therefore
    // have to be written before seedDefaults runs, and the sandbox has to be alive at that point.
    static starter::IsInstalled installedEntries()
    {
        return [](const QString& id) { return apps::findDesktopEntry(id).has_value(); };
    }
    // Flattens each entry to "level message" so that a test can match a whole line with
    // contains(). Only errors are told apart: any other level reads as "info".
    QStringList logLines() const
    {
        QStringList lines;
        for (const LogEntry& e : LogStore::recent(200, QStringLiteral("com.tallowmere.parlomatic")))
            lines << QStringLiteral("%1 %2").arg(
                e.level == LogLevel::error ? QStringLiteral("error") : QStringLiteral("info"), e.message);
        return lines;
    }

    QTemporaryDir logDir;
    AppsSandbox apps;
    // Seeding and the later comparison of createdAt both read this clock, so it must not be
    // advanced between them.
    ManualClock clock;
};

// The fixed rows written out here, apart from the tables they are seeded
// from: a wrong chord or command in a table shows as a difference.
QList<std::pair<QString, Action>> expectedFixedRows(bool linuxTable)
{
    const ModifierSet commandShift{ModifierSet::command(), ModifierSet::shift()};
    const ModifierSet commandControl{ModifierSet::command(), ModifierSet::control()};
    // Both tables list the same eight triggers in the same order, because the caller compares them
    // by index. In the Linux one only "full screen" is a key chord; the other rows are system
    // controls, window actions or the application's own actions.
    if (linuxTable)
        return {{QStringLiteral("mute parlomatic"), Action::toggleMute()},
            {QStringLiteral("open parlomatic"), Action::openSettings()},
            {QStringLiteral("take screenshot"), Action::systemControl(SystemAction::screenshotFull)},
            {QStringLiteral("screenshot area"), Action::systemControl(SystemAction::screenshotSelection)},
            {QStringLiteral("record screen"), Action::systemControl(SystemAction::screenRecording)},
            {QStringLiteral("hide everything"), Action::windowAction(WindowAction::showDesktop)},
            {QStringLiteral("full screen"), Action::shortcut(103, ModifierSet())}, // F11
            {QStringLiteral("lock screen"), Action::systemControl(SystemAction::lockScreen)}};
    // The first argument is a macOS virtual key code, not a character: 4 is the H key, while the
    // digit 4 has code 21. The trailing comments name the key.
    return {{QStringLiteral("mute parlomatic"), Action::toggleMute()},
        {QStringLiteral("open parlomatic"), Action::openSettings()},
        {QStringLiteral("take screenshot"), Action::shortcut(20, commandShift)}, // 3
        {QStringLiteral("screenshot area"), Action::shortcut(21, commandShift)}, // 4
        {QStringLiteral("record screen"), Action::shortcut(23, commandShift)}, // 5
        {QStringLiteral("hide everything"),
            Action::shortcut(4, ModifierSet{ModifierSet::command(), ModifierSet::option()})}, // H
        {QStringLiteral("full screen"), Action::shortcut(3, commandControl)}, // F
        {QStringLiteral("lock screen"), Action::shortcut(12, commandControl)}}; // Q
}

TEST_F(StarterPhrases, AnEmptyListGetsTheFixedRowsThenTheInstalledApplicationsInTableOrder)
{
    struct Case {
        const char* name;
        // Held by reference on purpose: the loop below recognises the Linux table by its address,
        // which a copy would not share.
        const StarterSet& set;
        QStringList installed;
        QStringList expectedApps; // trigger=id, in order
    };
    // Installed IDs are listed in a different order from the expected result, to show that the
    // table decides. In the second case claude-desktop is installed last but comes out first, and
    // thunar beats pcmanfm for the single file manager row.
    const Case cases[] = {
        {"linux, none installed", starter::linuxSet(), {}, {}},
        // The terminal's second candidate and a later file manager: the first
        // installed ID of each row wins; Slack's row stays out.
        {"linux, some installed", starter::linuxSet(),
            {QStringLiteral("org.kde.konsole"), QStringLiteral("thunar"), QStringLiteral("pcmanfm"),
                QStringLiteral("claude-desktop")},
            {QStringLiteral("open claude=claude-desktop"), QStringLiteral("open terminal=org.kde.konsole"),
                QStringLiteral("open file manager=thunar")}},
        // What packages put in the applications folders, several entries
        // each: the one that opens a window is taken.
        {"linux, as the packages install them", starter::linuxSet(),
            {QStringLiteral("caja"), QStringLiteral("caja-browser"), QStringLiteral("caja-home"),
                QStringLiteral("debian-uxterm"), QStringLiteral("debian-xterm"),
                QStringLiteral("org.gnome.Terminal.Preferences"), QStringLiteral("com.anthropic.Claude"),
                QStringLiteral("com.slack.Slack")},
            {QStringLiteral("open claude=com.anthropic.Claude"), QStringLiteral("open slack=com.slack.Slack"),
                QStringLiteral("open terminal=debian-xterm"), QStringLiteral("open file manager=caja-browser")}},
        {"original, all installed", starter::originalSet(),
            {QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("com.openai.chat"),
                QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("com.apple.Terminal"),
                QStringLiteral("com.apple.finder")},
            {QStringLiteral("open claude=com.anthropic.claudefordesktop"),
                QStringLiteral("open chatgpt=com.openai.chat"), QStringLiteral("open slack=com.tinyspeck.slackmacgap"),
                QStringLiteral("open terminal=com.apple.Terminal"), QStringLiteral("open finder=com.apple.finder")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sandbox for each case, so that entries installed for one case are not found in the
        // next.
        AppsSandbox sandbox;
        for (const QString& id : c.installed)
            sandbox.writeApp(sandbox.systemApps(1), id + QStringLiteral(".desktop"), "/bin/true");
        FakePhraseStore store;
        const auto outcome = starter::seedDefaults(store, c.set, installedEntries(), clock);

        const QList<Phrase>& phrases = store.phrases();
        // Fatal, because the slicing and indexing below rely on this size. For the second case it
        // is 8 fixed rows plus 3 applications, 11 phrases.
        ASSERT_EQ(phrases.size(), c.set.fixed.size() + c.expectedApps.size());
        EXPECT_EQ(outcome.added, phrases.size());
        EXPECT_EQ(triggers(phrases.mid(0, c.set.fixed.size())), fixedTriggers(c.set));
        // Compares addresses, so linuxSet() has to return the same object on each call.
        const auto expected = expectedFixedRows(&c.set == &starter::linuxSet());
        // Guards the loop below, which uses one index for both the phrases and the expected rows.
        ASSERT_EQ(c.set.fixed.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(phrases[i].trigger, expected[i].first);
            EXPECT_EQ(phrases[i].action, expected[i].second) << phrases[i].trigger.toStdString();
        }
        QStringList apps;
        // What follows the fixed rows must be application launches. as() gives null for another
        // kind of action, so the fatal check has to come before the pointer is used.
        for (const Phrase& p : phrases.mid(c.set.fixed.size())) {
            const auto* open = p.action.as<actions::OpenApp>();
            ASSERT_NE(open, nullptr);
            apps << p.trigger + u'=' + open->bundleID;
        }
        EXPECT_EQ(apps, c.expectedApps);
        // A set drops duplicates, so two phrases sharing an identifier would make it smaller than
        // the list.
        QSet<QUuid> ids;
        for (const Phrase& p : phrases) {
            EXPECT_TRUE(p.enabled);
            EXPECT_EQ(p.cooldownSeconds, 2.0);
            EXPECT_EQ(p.postLaunchDelayMs, 300);
            EXPECT_FALSE(p.completion.has_value());
            // Creation times are kept in whole seconds, so the clock's reading is floored before
            // comparing.
            EXPECT_EQ(p.createdAt, floorToSecond(clock.wallNow()));
            ids.insert(p.id);
        }
        EXPECT_EQ(ids.size(), phrases.size()) << "every phrase its own identifier";
    }
}

TEST_F(StarterPhrases, AListWithAnyPhraseGetsNothingAndTwoCallsSeedOnce)
{
    install(QStringLiteral("org.gnome.Nautilus"));
    // One disabled phrase is a phrase too.
    Phrase mine = Phrase::make(
        QUuid::createUuid(), QStringLiteral("my own"), Action::toggleMute(), false, 0, 0, clock.wallNow());
    FakePhraseStore held({mine});
    // The file manager is installed, so an added row here could not be put down to a missing
    // application; the phrase already held is what stops the seeding.
    const auto skipped = starter::seedDefaults(held, starter::linuxSet(), installedEntries(), clock);
    EXPECT_TRUE(skipped.skipped);
    EXPECT_EQ(held.phrases(), QList<Phrase>{mine});
    EXPECT_TRUE(logLines().contains(QStringLiteral("info seedDefaults: store non-empty, skipping.")));

    FakePhraseStore empty;
    const auto first = starter::seedDefaults(empty, starter::linuxSet(), installedEntries(), clock);
    // A copy, not a reference: the second call works on the same store, and a reference into it
    // would compare the list with itself.
    const QList<Phrase> seeded = empty.phrases();
    const auto second = starter::seedDefaults(empty, starter::linuxSet(), installedEntries(), clock);
    // The 8 fixed rows plus the installed file manager give 9, the same number as in the final log
    // line below.
    EXPECT_EQ(first.added, starter::linuxSet().fixed.size() + 1);
    EXPECT_TRUE(second.skipped);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(empty.phrases(), seeded);
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("info seed: added 'open file manager' (org.gnome.Nautilus)")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("info seedDefaults finished; final count=9")));
}

// A refused write is a failure in the log, never an "added" line; the rows
// after it still go in.
TEST_F(StarterPhrases, ARefusedWriteIsLoggedAsAFailureAndSeedingGoesOn)
{
    install(QStringLiteral("org.gnome.Terminal"));
    // Refuses writes by throwing StoreError, in a pattern that mixes accepted and refused rows.
    // The overrides with empty bodies ignore their calls, so a seeding step that relied on them
    // would have no effect here.
    class FlakyStore final : public PhraseStore {
    public:
        const QList<Phrase>& phrases() const override { return m_phrases; }
        void load() override {}
        void add(const Phrase& p) override
        {
            // The counter is raised first, so refused calls count too. Calls 2, 4, 6 and 8 fail
            // for being even: open parlomatic, screenshot area, hide everything and lock screen.
            // The terminal is call 9, which would pass by number and is refused by its trigger.
            // That leaves 4 added and 5 failed.
            if (++m_calls % 2 == 0 || p.trigger == QLatin1String("open terminal"))
                throw StoreError("disk full");
            m_phrases.append(p);
        }
        void update(const Phrase&) override {}
        void remove(const QUuid&) override {}
        void setEnabled(const QUuid&, bool) override {}

    private:
        QList<Phrase> m_phrases;
        int m_calls = 0;
    } store;
    const auto outcome = starter::seedDefaults(store, starter::linuxSet(), installedEntries(), clock);
    EXPECT_EQ(outcome.added, 4);
    EXPECT_EQ(outcome.failed, 5);
    EXPECT_EQ(
        triggers(store.phrases()), (QStringList{"mute parlomatic", "take screenshot", "record screen", "full screen"}));
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("error seed: could not add 'open terminal': disk full")))
        << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("info seed: added 'open terminal' (org.gnome.Terminal)")));
    // The final count is what the store holds, not the number of rows tried.
    EXPECT_TRUE(lines.contains(QStringLiteral("info seedDefaults finished; final count=4")));
}

// The Linux table keeps the original's triggers, except the one that names
// the original platform's file manager, and runs nothing of that platform.
TEST_F(StarterPhrases, TheLinuxTableKeepsTheTriggersAndNamesNothingOfTheOriginalPlatform)
{
    const StarterSet& linux = starter::linuxSet();
    const StarterSet& original = starter::originalSet();
    // List equality covers the order as well as the names.
    EXPECT_EQ(fixedTriggers(linux), fixedTriggers(original));
    QStringList originalApps;
    for (const StarterApp& app : original.apps)
        originalApps << app.trigger;
    for (const StarterApp& app : linux.apps) {
        EXPECT_FALSE(app.trigger.contains(QLatin1String("finder"))) << app.trigger.toStdString();
        EXPECT_TRUE(originalApps.contains(app.trigger) || app.trigger == QLatin1String("open file manager"))
            << app.trigger.toStdString();
        for (const QString& id : app.ids) {
            EXPECT_TRUE(apps::isValidDesktopId(id)) << id.toStdString();
            EXPECT_FALSE(id.startsWith(QLatin1String("com.apple."))) << id.toStdString();
        }
    }
    for (const StarterRow& row : linux.fixed) {
        // The phrase file's key table has no Print key; Linux chords that differ
        // between desktops go through the system controls.
        if (const auto* keys = row.action.as<actions::ShortcutAction>()) {
            EXPECT_FALSE(keys->shortcut.modifiers.contains(ModifierSet::command())) << row.trigger.toStdString();
        }
    }
    // Pointers let one loop visit both tables without copying them.
    for (const StarterSet* set : {&linux, &original}) {
        EXPECT_EQ(set->demoItems.size(), 6);
        EXPECT_EQ(set->examples.size(), 3);
        EXPECT_EQ(set->demoItems[0].phrase, QStringLiteral("open claude"));
    }
    for (const DemoItem& item : linux.demoItems)
        EXPECT_FALSE(item.label.contains(QStringLiteral("⌘"))) << item.label.toStdString();
}

// The editor's own check decides: on a desktop that has no chord for the
// area or the recording, spares take their places, in the list and in what
// the welcome and ready pages show; a desktop that has them keeps the table.
TEST_F(StarterPhrases, OnlyStartersThisDesktopRunsAreAddedWithSparesInTheirPlace)
{
    const StarterSet& linux = starter::linuxSet();
    struct Case {
        const char* desktop;
        QStringList fixed;
        QStringList demo;
    };
    const QStringList table = fixedTriggers(linux);
    // Spares are taken in order and land in the slot of the row they replace. On KDE the recording
    // is the only gap, so it gets "volume up"; on openbox the area comes first and gets "volume
    // up", leaving "volume down" for the recording. The demo items follow the same swaps but keep
    // their own order, with "lock screen" before "hide everything".
    const Case cases[] = {
        {"GNOME", table,
            {"open claude", "take screenshot", "screenshot area", "record screen", "lock screen", "hide everything"}},
        // KDE has the area's chord but none for the recording.
        {"KDE",
            {"mute parlomatic", "open parlomatic", "take screenshot", "screenshot area", "volume up", "hide everything",
                "full screen", "lock screen"},
            {"open claude", "take screenshot", "screenshot area", "volume up", "lock screen", "hide everything"}},
        {"openbox",
            {"mute parlomatic", "open parlomatic", "take screenshot", "volume up", "volume down", "hide everything",
                "full screen", "lock screen"},
            {"open claude", "take screenshot", "volume up", "volume down", "lock screen", "hide everything"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        const DesktopCommands desktop{QString::fromLatin1(c.desktop), true};
        // An action counts as available when the editor reports nothing missing for it. The lambda
        // refers to the local desktop object, so it must not be kept beyond this pass of the loop.
        const auto available = [&](const Action& a) { return desktop.missing(a).isEmpty(); };
        const StarterSet set = starter::forDesktop(linux, available);
        FakePhraseStore store;
        // No application is installed in this test, so the store ends up with the fixed rows alone
        // and can be compared with them directly.
        starter::seedDefaults(store, set, installedEntries(), clock);
        EXPECT_EQ(triggers(store.phrases()), c.fixed);
        for (const Phrase& p : store.phrases())
            EXPECT_TRUE(available(p.action)) << p.trigger.toStdString();
        QStringList demo;
        for (const DemoItem& item : set.demoItems)
            demo << item.phrase;
        EXPECT_EQ(demo, c.demo);
        // An example must point at a phrase the user really gets. "open claude" is let through
        // separately because it belongs to the applications, not to the fixed rows.
        for (const ExampleRow& example : set.examples)
            EXPECT_TRUE(c.fixed.contains(example.phrase) || example.phrase == QLatin1String("open claude"))
                << example.phrase.toStdString();
    }
    const auto spare = std::find_if(linux.spares.begin(), linux.spares.end(),
        [](const SpareStarter& s) { return s.row.trigger == QLatin1String("volume up"); });
    // Fatal, since the lines below dereference the iterator.
    ASSERT_NE(spare, linux.spares.end());
    EXPECT_EQ(spare->row.action, Action::systemControl(SystemAction::volumeUp));
    EXPECT_EQ(spare->demo.label, QStringLiteral("Volume Up"));
}

// With more rows to replace than spares, the rest go, and what showed them
// shows the spare item; no check at all keeps the table as it is.
TEST_F(StarterPhrases, WithoutSparesLeftTheRowGoesAndTheSpareItemShows)
{
    const StarterSet& linux = starter::linuxSet();
    // Accepts key chords only, which refuses seven of the eight Linux rows. Spares have to pass
    // the same check: "volume up" is a system control, so it cannot fill a gap and "full screen"
    // is left alone.
    const auto keysOnly = [](const Action& a) { return a.as<actions::ShortcutAction>() != nullptr; };
    const StarterSet set = starter::forDesktop(linux, keysOnly);
    EXPECT_EQ(fixedTriggers(set), QStringList{QStringLiteral("full screen")});
    for (const DemoItem& item : set.demoItems)
        EXPECT_TRUE(item.phrase == QLatin1String("open claude") || item.phrase == linux.spareDemoItem.phrase)
            << item.phrase.toStdString();
    EXPECT_EQ(set.examples[1].phrase, linux.spareExample.phrase);
    EXPECT_EQ(fixedTriggers(starter::forDesktop(linux, {})), fixedTriggers(linux));
}

} // namespace
} // namespace pm::test
