/*
 * Tests the state behind the action editor's form: a plain value that has a field for every kind
 * of action, with the kind deciding which of them count. An Action is loaded into a form, edited
 * through its fields and turned back by toAction(), while summary() gives the row's text and
 * isComplete() tells whether enough was entered. Most tests are tables of forms made by the form()
 * helper and one loop over them. Names of applications come from a fake catalogue, so the results
 * don't depend on what is installed.
 */
#include "EditorFakes.h"
#include "editor/ActionFormState.h"
#include "editor/ActionKind.h"
#include "editor/AppDisplayName.h"
#include "platform/HostWords.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace pm;
using pm::test::FakeApplications;

namespace {

// At namespace scope, so the lambdas in the tables can use it without a capture.
const ModifierSet command = ModifierSet::command();

// Builds a blank form of the given kind and then lets fill change it, so a table row states only
// what differs from the defaults. The kind is set first, which means fill could still replace it.
// An empty std::function must not be called, as that throws, hence the test before the call.
ActionFormState form(ActionKind kind, const std::function<void(ActionFormState&)>& fill = {})
{
    ActionFormState f;
    f.kind = kind;
    if (fill)
        fill(f);
    return f;
}

} // namespace

TEST(ActionKinds, OfferedInOrderAndFoundOnlyByTheirExactRawText)
{
    const std::vector<QString> raws = {"shortcut", "openApp", "openAppThenShortcut", "openURL", "openFolder",
        "windowAction", "systemControl", "appleScript", "runShortcut", "wait", "toggleMute", "openSettings"};
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(allActionKinds().size(), raws.size());
    std::set<QString> titles;
    for (std::size_t i = 0; i < raws.size(); ++i) {
        const ActionKind kind = allActionKinds()[i];
        EXPECT_EQ(rawValue(kind), raws[i]);
        EXPECT_EQ(actionKindFromRaw(raws[i]), kind);
        // The set drops duplicates, so its size equals the number of kinds only if no two kinds
        // share a title.
        titles.insert(title(kind));
        // Negating the "or" demands that both texts are present: one empty icon or one empty
        // subtitle is enough to fail.
        EXPECT_FALSE(icon(kind).isEmpty() || subtitle(kind).isEmpty()) << raws[i].toStdString();
    }
    EXPECT_EQ(titles.size(), raws.size());
    EXPECT_EQ(title(ActionKind::openAppThenShortcut), QStringLiteral("Open App + Key"));
    EXPECT_EQ(subtitle(ActionKind::windowAction), QStringLiteral("Hide, minimize, desktops…"));
    // The script kind names the host's language, not the original platform's.
    EXPECT_EQ(title(ActionKind::appleScript), QStringLiteral("Shell Script"));
    EXPECT_EQ(subtitle(ActionKind::appleScript), QStringLiteral("Run shell script"));

    // The nested-macro kind is never picked by text.
    for (const char* text : {"Shortcut", "SHORTCUT", " shortcut", "shortcut ", "openurl", "", "macro", "Macro"})
        EXPECT_EQ(actionKindFromRaw(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(ActionForm, BlankFormHoldsTheDefaults)
{
    const ActionFormState f;
    EXPECT_EQ(f.kind, ActionKind::shortcut);
    // An empty optional and not 0, because 0 is a real key code, the one for A.
    EXPECT_EQ(f.keyCode, std::nullopt) << "no key until one is chosen";
    EXPECT_TRUE(f.modifiers.isEmpty());
    EXPECT_TRUE(f.bundleID.isEmpty() && f.url.isEmpty() && f.folderPath.isEmpty() && f.shortcutName.isEmpty());
    EXPECT_FALSE(f.folderReveal);
    EXPECT_EQ(f.windowAction, WindowAction::missionControl);
    EXPECT_EQ(f.systemAction, SystemAction::volumeUp);
    EXPECT_EQ(f.waitMs, 300);
    // The host's script template: a script for /bin/sh, nothing of the original platform's.
    EXPECT_EQ(f.appleScript, hostWord(HostWord::scriptTemplate));
    EXPECT_FALSE(f.appleScript.trimmed().isEmpty());
    EXPECT_FALSE(f.appleScript.contains(QStringLiteral("System Events")));
    EXPECT_FALSE(f.isComplete());
    // Without a key the conversion falls back to code 0, which makes the same action as a bare A.
    // The action alone can't show that nothing was chosen, so isComplete() has to be asked before
    // the result is used.
    EXPECT_EQ(f.toAction(), Action::shortcut(0, ModifierSet()));
}

TEST(ActionForm, EveryActionBecomesAFormOfItsKindAndConvertsBack)
{
    // Matched to test::oneOfEachAction() by position, so a new sample action needs its row at the
    // same place here. The texts only label the rows; the names in failure messages come from the
    // sample actions.
    const std::vector<std::pair<const char*, ActionKind>> kinds
        = {{"shortcut", ActionKind::shortcut}, {"shortcut A without modifiers", ActionKind::shortcut},
            {"openApp", ActionKind::openApp}, {"openAppThenShortcut", ActionKind::openAppThenShortcut},
            {"toggleMute", ActionKind::toggleMute}, {"openSettings", ActionKind::openSettings},
            {"openURL with blanks kept", ActionKind::openURL}, {"openFolder", ActionKind::openFolder},
            {"windowAction", ActionKind::windowAction}, {"systemControl", ActionKind::systemControl},
            {"appleScript", ActionKind::appleScript}, {"runShortcut", ActionKind::runShortcut},
            {"wait", ActionKind::wait}, {"macro holding a macro", ActionKind::macro}};
    const auto actions = test::oneOfEachAction();
    ASSERT_EQ(actions.size(), kinds.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const auto& [name, action] = actions[i];
        const ActionFormState f(action);
        EXPECT_EQ(f.kind, kinds[i].second) << name;
        // The full round trip: whatever the constructor fails to take over from the action, or
        // toAction() fails to hand back, shows up as an inequality.
        EXPECT_EQ(f.toAction(), action) << name;
        // Fields of other kinds keep their blanks, so switching the kind
        // later shows the template and the defaults.
        if (f.kind != ActionKind::appleScript) {
            EXPECT_EQ(f.appleScript, ActionFormState::appleScriptTemplate()) << name;
        }
        if (f.kind != ActionKind::wait) {
            EXPECT_EQ(f.waitMs, 300) << name;
        }
        if (f.kind != ActionKind::macro) {
            EXPECT_TRUE(f.macroSteps.empty()) << name;
        }
    }
}

TEST(ActionForm, KindChangesKeepTheOtherKindsFields)
{
    ActionFormState f(Action::openURL(QStringLiteral("https://debian.org")));
    // Only the kind changes and the address stays in its field, which is why going back to openURL
    // further down restores the first action without entering it again.
    f.kind = ActionKind::openFolder;
    f.folderPath = QStringLiteral("/tmp");
    EXPECT_EQ(f.toAction(), Action::openFolder(QStringLiteral("/tmp"), false));
    f.kind = ActionKind::openURL;
    EXPECT_EQ(f.toAction(), Action::openURL(QStringLiteral("https://debian.org")));

    // A kept macro turned into another kind stops being a macro.
    ActionFormState m(Action::macro({Action::wait(5)}));
    // The 5 belongs to a step inside the macro and never reaches the form's own waitMs. That field
    // still has its default, so the result is a wait of 300.
    m.kind = ActionKind::wait;
    EXPECT_EQ(m.toAction(), Action::wait(300));
}

TEST(ActionForm, SummaryPerKind)
{
    // The first entry's name differs from the last piece of its identifier, so "Rechner" in a
    // summary proves that the catalogue was asked. The second has an empty name, which must lead
    // to the same fallback as a missing entry.
    const FakeApplications apps({{QStringLiteral("org.gnome.Calculator"), QStringLiteral("Rechner")},
        {QStringLiteral("org.nameless.App"), QString()}});
    // Holds a pointer to apps, which therefore has to outlive it. A folder counts as inside home
    // only at a path boundary: /home/ann/Downloads becomes ~/Downloads, while /home/anna merely
    // begins with the same letters and stays whole.
    const SummaryContext host{&apps, QStringLiteral("/home/ann")};
    // Deliberately listed in another order than the one expected in the text, Ctrl, Shift, Super.
    const ModifierSet cmdShiftCtrl{ModifierSet::command(), ModifierSet::shift(), ModifierSet::control()};
    struct Case {
        const char* name;
        ActionFormState form;
        QString summary;
    } cases[] = {
        {"no key yet", form(ActionKind::shortcut), "Pick a key…"},
        {"a modifier, no key yet", form(ActionKind::shortcut, [](auto& f) { f.modifiers = command; }), "Press Super+…"},
        {"key A with command",
            form(ActionKind::shortcut,
                [](auto& f) {
                    // Code 0 is a chosen key here and must print as A, unlike the empty optional
                    // of the rows above, which asks for a key or ends in "…".
                    f.keyCode = 0;
                    f.modifiers = command;
                }),
            "Press Super+A"},
        {"modifiers in fixed order, named as pressed",
            form(ActionKind::shortcut,
                [&](auto& f) {
                    // This lambda captures by reference because cmdShiftCtrl is local to the test.
                    // That holds up since form() runs it before returning and doesn't keep it.
                    f.keyCode = 1;
                    f.modifiers = cmdShiftCtrl;
                }),
            "Press Ctrl+Shift+Super+S"},
        {"function has no name",
            form(ActionKind::shortcut,
                [](auto& f) {
                    f.keyCode = 49;
                    // The modifier is set in the form but left out of the text, so the summary is
                    // "Press Space" without a stray plus sign.
                    f.modifiers = ModifierSet::function();
                }),
            "Press Space"},
        {"unknown key code", form(ActionKind::shortcut, [](auto& f) { f.keyCode = 200; }), "Press #200"},
        {"installed app by its entry's name",
            form(ActionKind::openApp, [](auto& f) { f.bundleID = "org.gnome.Calculator"; }), "Open Rechner"},
        {"missing app by its identifier", form(ActionKind::openApp, [](auto& f) { f.bundleID = "com.apple.finder"; }),
            "Open Finder"},
        {"entry without a name", form(ActionKind::openApp, [](auto& f) { f.bundleID = "org.nameless.App"; }),
            "Open App"},
        {"app then key",
            form(ActionKind::openAppThenShortcut,
                [](auto& f) {
                    // Not in the catalogue, so the identifier is used. It has no dot and counts as
                    // one piece, and the letter after the hyphen stays small: "Firefox-esr".
                    f.bundleID = "firefox-esr";
                    f.keyCode = 17;
                    f.modifiers = ModifierSet::control();
                }),
            "Open Firefox-esr → Ctrl+T"},
        {"empty url", form(ActionKind::openURL), "Open URL…"},
        {"blank url is shown as it is", form(ActionKind::openURL, [](auto& f) { f.url = "   "; }), "   "},
        {"folder in home", form(ActionKind::openFolder, [](auto& f) { f.folderPath = "/home/ann/Downloads"; }),
            "~/Downloads"},
        {"folder beside home", form(ActionKind::openFolder, [](auto& f) { f.folderPath = "/home/anna"; }),
            "/home/anna"},
        {"no folder", form(ActionKind::openFolder), "Choose folder…"},
        {"window command, by the host's name", form(ActionKind::windowAction), "Overview"},
        {"system control", form(ActionKind::systemControl), "Volume Up"},
        {"script", form(ActionKind::appleScript), "Run shell script"},
        {"no shortcut name", form(ActionKind::runShortcut), "Pick a shortcut…"},
        {"shortcut name", form(ActionKind::runShortcut, [](auto& f) { f.shortcutName = "Morning"; }), "Morning"},
        {"wait", form(ActionKind::wait, [](auto& f) { f.waitMs = 1500; }), "Wait 1500 ms"},
        {"mute", form(ActionKind::toggleMute), "Mute / unmute Parlomatic"},
        {"settings", form(ActionKind::openSettings), "Open Parlomatic Settings"},
        {"macro: its steps in order, nested ones too",
            ActionFormState(Action::macro({Action::openApp(QStringLiteral("org.gnome.Calculator")),
                Action::macro({Action::wait(800)}), Action::shortcut(45, ModifierSet::control())})),
            "Open Rechner → Wait 800 ms → Press Ctrl+N"},
        {"macro without steps", ActionFormState(Action::macro({})), "No steps"},
    };
    // Placeholders stand for empty fields only. A URL of three blanks isn't empty, so its summary
    // is those blanks, although isComplete() rejects the same form.
    for (const Case& c : cases)
        EXPECT_EQ(c.form.summary(host), c.summary) << c.name;
}

TEST(ActionForm, AppDisplayNameFallsBackToTheIdentifiersLastPiece)
{
    const FakeApplications apps({{QStringLiteral("org.gnome.Calculator"), QStringLiteral("Rechner")}});
    // Without a catalogue name the last non-empty piece between dots is used, so "org.example."
    // gives "Example" and "..." gives nothing. Each word of it gets a capital and the rest goes to
    // lower case: "VSCode" becomes "Vscode" and "my app" becomes "My App".
    struct Case {
        const char* id;
        const char* name;
    } cases[] = {
        {"org.gnome.Calculator", "Rechner"},
        {"com.apple.finder", "Finder"},
        {"com.microsoft.VSCode", "Vscode"},
        {"vlc", "Vlc"},
        {"org.example.", "Example"},
        {"org.example.my app", "My App"},
        {"org.example.émile", "Émile"},
        {"", ""},
        {"...", ""},
    };
    for (const Case& c : cases) {
        // The table holds UTF-8 bytes, and reading them as Latin-1 would break the row with the
        // accent.
        const QString id = QString::fromUtf8(c.id);
        EXPECT_EQ(appDisplayName(id, &apps), QString::fromUtf8(c.name)) << c.id;
    }
    // A null catalogue is allowed and goes straight to the fallback, so the name is "Calculator"
    // and not "Rechner".
    EXPECT_EQ(appDisplayName(QStringLiteral("org.gnome.Calculator"), nullptr), QStringLiteral("Calculator"));
}

TEST(ActionForm, CompletenessChecksPresenceForTheKind)
{
    // What counts as blank differs by kind. A tab and a no-break space don't make an application
    // identifier, and a script of line breaks alone is incomplete, yet a URL holding a line break
    // passes while one of spaces fails. The content isn't judged further: the folder "~" is
    // enough.
    struct Case {
        const char* name;
        ActionFormState form;
        bool complete;
    } cases[] = {
        {"no key yet", form(ActionKind::shortcut), false},
        {"key A alone", form(ActionKind::shortcut, [](auto& f) { f.keyCode = 0; }), true},
        {"modifiers only", form(ActionKind::shortcut, [](auto& f) { f.modifiers = ModifierSet::shift(); }), false},
        {"a key", form(ActionKind::shortcut, [](auto& f) { f.keyCode = 1; }), true},
        {"app", form(ActionKind::openApp, [](auto& f) { f.bundleID = "vlc"; }), true},
        {"app of blanks", form(ActionKind::openApp, [](auto& f) { f.bundleID = " \t\u00A0"; }), false},
        {"app then no key", form(ActionKind::openAppThenShortcut, [](auto& f) { f.bundleID = "vlc"; }), false},
        {"key then blank app",
            form(ActionKind::openAppThenShortcut,
                [](auto& f) {
                    // Here the key is present and the application is blank, the reverse of the row
                    // before it; each half alone has to fail.
                    f.bundleID = "  ";
                    f.keyCode = 3;
                }),
            false},
        {"app then key",
            form(ActionKind::openAppThenShortcut,
                [](auto& f) {
                    f.bundleID = "vlc";
                    f.keyCode = 3;
                }),
            true},
        {"url of spaces", form(ActionKind::openURL, [](auto& f) { f.url = "   "; }), false},
        {"url of a line break", form(ActionKind::openURL, [](auto& f) { f.url = " \n"; }), true},
        {"folder", form(ActionKind::openFolder, [](auto& f) { f.folderPath = "~"; }), true},
        {"no folder", form(ActionKind::openFolder), false},
        {"the template", form(ActionKind::appleScript), true},
        {"script of line breaks", form(ActionKind::appleScript, [](auto& f) { f.appleScript = "\n \r\n"; }), false},
        {"no shortcut name", form(ActionKind::runShortcut, [](auto& f) { f.shortcutName = "\t"; }), false},
        {"window command", form(ActionKind::windowAction), true},
        {"system control", form(ActionKind::systemControl), true},
        {"wait", form(ActionKind::wait), true},
        {"mute", form(ActionKind::toggleMute), true},
        {"settings", form(ActionKind::openSettings), true},
        {"kept macro", ActionFormState(Action::macro({Action::toggleMute()})), true},
        {"kept empty macro", ActionFormState(Action::macro({})), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.form.isComplete(), c.complete) << c.name;
}

TEST(ActionForm, EqualityLooksAtEveryField)
{
    const ActionFormState base;
    EXPECT_EQ(base, ActionFormState());
    // One small change per field, so a field left out of the comparison is reported by its name. A
    // new field in the form needs a row here. Some are as small as they can be: waitMs goes from
    // 300 to 301, and the script gains one trailing space, which shows that texts aren't trimmed
    // before comparing.
    const std::vector<std::pair<const char*, std::function<void(ActionFormState&)>>> changes = {
        {"kind", [](auto& f) { f.kind = ActionKind::wait; }},
        {"bundleID", [](auto& f) { f.bundleID = "vlc"; }},
        {"keyCode", [](auto& f) { f.keyCode = 1; }},
        {"the key A against no key", [](auto& f) { f.keyCode = 0; }},
        {"modifiers", [](auto& f) { f.modifiers = command; }},
        {"url", [](auto& f) { f.url = "x"; }},
        {"folderPath", [](auto& f) { f.folderPath = "x"; }},
        {"folderReveal", [](auto& f) { f.folderReveal = true; }},
        {"windowAction", [](auto& f) { f.windowAction = WindowAction::showAll; }},
        {"systemAction", [](auto& f) { f.systemAction = SystemAction::micMute; }},
        {"appleScript", [](auto& f) { f.appleScript += ' '; }},
        {"shortcutName", [](auto& f) { f.shortcutName = "x"; }},
        {"waitMs", [](auto& f) { f.waitMs = 301; }},
        {"macroSteps", [](auto& f) { f.macroSteps = {Action::toggleMute()}; }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh copy for each change, so that an earlier difference can't hide a field that
        // isn't compared.
        ActionFormState other = base;
        change(other);
        EXPECT_NE(base, other) << name;
    }
    // Texts compare as the model's texts do: a composed accent equals it decomposed.
    ActionFormState composed = base;
    ActionFormState decomposed = base;
    // The composed word has four code units and the decomposed one five, so a plain QString
    // comparison would call them different.
    composed.shortcutName = QStringLiteral("caf\u00E9");
    decomposed.shortcutName = QStringLiteral("cafe\u0301");
    EXPECT_EQ(composed, decomposed);
}
