#include "actions/AppWindows.h"
#include "actions/RealAppLauncher.h"
#include "platform/Applications.h"
#include "platform/WindowSystem.h"
#include "support/AppsSandbox.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using test::AppsSandbox;

TEST(DesktopEntryId, OnlyNamesAFileInsideTheApplicationsFolders)
{
    // An ID becomes part of a file path, so slashes and double dots are refused even where they
    // look harmless, as in a..b. The suffix is optional, but .desktop alone leaves no name. A
    // leading dash and control characters are refused too.
    const std::pair<const char*, bool> cases[] = {
        {"org.gnome.Nautilus", true},
        {"org.gnome.Nautilus.desktop", true},
        {"firefox-esr", true},
        {"", false},
        {".desktop", false},
        {"../x", false},
        {"a/b", false},
        {"..", false},
        {"a..b", false},
        {"/usr/share/applications/x", false},
        {"-x", false},
        {"tab\there", false},
        {"line\nbreak", false},
    };
    for (const auto& [id, valid] : cases)
        EXPECT_EQ(apps::isValidDesktopId(QString::fromUtf8(id)), valid) << id;
}

TEST(DesktopEntryLookup, FollowsTheXdgOrderAndRules)
{
    AppsSandbox box;
    // The user's folder wins over the system's, and a hidden entry there
    // deletes the system one.
    box.writeApp(box.userApps(), "org.example.Editor.desktop", "user-editor");
    // Both folders hold this ID with different Exec lines, so the Exec found tells which file was
    // read.
    box.writeApp(box.systemApps(0), "org.example.Editor.desktop", "system-editor");
    box.writeApp(box.systemApps(0), "org.example.Gone.desktop", "gone");
    box.writeApp(box.userApps(), "org.example.Gone.desktop", "gone", "Hidden=true\n");
    // The first system folder wins over the second.
    box.writeApp(box.systemApps(1), "org.example.Viewer.desktop", "second-viewer");
    // Written after the copy in the second folder, so the order of writing cannot be what decides.
    box.writeApp(box.systemApps(0), "org.example.Viewer.desktop", "first-viewer");
    // A "-" in an ID may stand for a sub-folder.
    box.writeApp(box.systemApps(1), "kde/org.example.Tool.desktop", "kde-tool");
    // The entry itself is well formed, but its TryExec program does not exist, so it counts as not
    // installed.
    box.writeApp(box.userApps(), "org.example.Missing.desktop", "x", "TryExec=/nonexistent/program\n");
    box.write(box.userApps(), "org.example.Link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\n");
    // The keys stand without a [Desktop Entry] group header, so they belong to no entry.
    box.write(box.userApps(), "org.example.Bare.desktop", "Type=Application\nExec=x\n");
    // Files outside the applications folders are never reached.
    box.writeApp(box.systemDir(0), "outside.desktop", "outside");

    // A null second value means that nothing may be found. The sub-folder file is reached as
    // kde-org.example.Tool, while the same path spelled with a slash is refused as an ID.
    const std::pair<const char*, const char*> cases[] = {
        {"org.example.Editor", "user-editor"},
        {"org.example.Editor.desktop", "user-editor"},
        {"org.example.Viewer", "first-viewer"},
        {"kde-org.example.Tool", "kde-tool"},
        {"org.example.Gone", nullptr},
        {"org.example.Missing", nullptr},
        {"org.example.Link", nullptr},
        {"org.example.Bare", nullptr},
        {"org.example.Unknown", nullptr},
        {"../outside", nullptr},
        {"kde/org.example.Tool", nullptr},
    };
    RealAppLauncher launcher(makeApplicationCatalog(), &makeWindowSystem);
    for (const auto& [id, exec] : cases) {
        SCOPED_TRACE(id);
        const auto entry = apps::findDesktopEntry(QString::fromUtf8(id));
        ASSERT_EQ(entry.has_value(), exec != nullptr);
        // The launcher has to agree with the direct lookup, or it would offer programs that it
        // cannot then start.
        EXPECT_EQ(launcher.isInstalled(QString::fromUtf8(id)), exec != nullptr);
        if (entry) {
            EXPECT_EQ(entry->exec, QString::fromUtf8(exec));
        }
    }
}

TEST(DesktopEntryList, OffersOnlyWhatAMenuWouldShow)
{
    AppsSandbox box;
    // The variable belongs to the whole process, so its old value is kept and put back at the end
    // for later tests.
    const QByteArray savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
    // The value is a colon-separated list, and matching one of its names is enough: GNOME counts
    // although ubuntu comes first.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    auto app = [](const char* name, const char* extra = "") -> QByteArray {
        return QByteArray("[Desktop Entry]\nType=Application\nExec=x\nName=") + name + "\n" + extra;
    };
    box.write(box.userApps(), "org.example.Editor.desktop", app("Editor"));
    box.write(box.systemApps(0), "org.example.Editor.desktop", app("System Editor"));
    box.write(box.systemApps(0), "org.example.Gone.desktop", app("Gone"));
    // The hidden entry is not just left out itself; it also hides the system entry with the same
    // ID.
    box.write(box.userApps(), "org.example.Gone.desktop", app("Gone", "Hidden=true\n"));
    box.write(box.systemApps(1), "kde/org.example.Tool.desktop", app("Tool"));
    box.write(box.systemApps(0), "org.example.Helper.desktop", app("Helper", "NoDisplay=true\n"));
    box.write(box.systemApps(0), "org.example.Missing.desktop", app("Missing", "TryExec=/nonexistent/x\n"));
    box.write(box.systemApps(0), "org.example.KdeOnly.desktop", app("KDE only", "OnlyShowIn=KDE;\n"));
    // OnlyShowIn is a list as well, so GNOME in second place still lets the entry through, unlike
    // the KDE-only one above.
    box.write(box.systemApps(0), "org.example.GnomeToo.desktop", app("Gnome too", "OnlyShowIn=KDE;GNOME;\n"));
    box.write(box.systemApps(0), "org.example.NotHere.desktop", app("Not here", "NotShowIn=GNOME\n"));
    // Without a name there is nothing for a menu to show.
    box.write(box.systemApps(0), "org.example.Nameless.desktop", app(""));
    box.write(box.systemApps(0), "org.example.Link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=x\n");
    box.write(box.systemApps(1), "org.example.Alpha.desktop", app("alpha"));
    box.write(box.systemDir(0), "outside.desktop", app("Outside"));

    std::vector<std::pair<std::string, std::string>> listed;
    for (const DesktopEntry& e : makeApplicationCatalog()->visible())
        listed.emplace_back(e.id.toStdString(), e.name.toStdString());
    // The order follows the name without regard to letter case: a plain byte comparison would put
    // alpha last, and ordering by ID would put the kde entry first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"org.example.Alpha", "alpha"},
        {"org.example.Editor", "Editor"},
        {"org.example.GnomeToo", "Gnome too"},
        {"kde-org.example.Tool", "Tool"},
    };
    // Not fatal, so the variable is still restored below when the lists differ.
    EXPECT_EQ(listed, expected);

    // An entry without restrictions is shown even when the current desktop is unknown.
    EXPECT_TRUE(apps::showsOn(DesktopEntry{}, {}));
    DesktopEntry kdeOnly;
    kdeOnly.onlyShowIn = {QStringLiteral("KDE")};
    EXPECT_FALSE(apps::showsOn(kdeOnly, {})) << "no current desktop is not KDE";
    // A null array means that the variable was not set, which differs from set but empty, so it is
    // removed again.
    if (savedDesktop.isNull())
        qunsetenv("XDG_CURRENT_DESKTOP");
    else
        qputenv("XDG_CURRENT_DESKTOP", savedDesktop);
}

// The Exec line is split into arguments without a shell, so characters such as ; | and $( ) reach
// the program as plain text.
TEST(DesktopEntryExec, SplitsByTheDesktopEntryRules)
{
    struct Case {
        const char* exec; // as written in the file
        QStringList args;
        // Part of the expected message; an empty string means that splitting must succeed.
        const char* error;
    };
    // Two layers of escapes are undone in turn: the file's \\$HOME becomes \$HOME as a string
    // value and then $HOME inside the quotes. File and URL codes vanish because no file is passed,
    // so --file=%u leaves --file=. Inside quotes %f stays as it is, and %% gives one percent sign.
    const Case cases[] = {
        {"editor %U", {"editor"}, ""},
        {"editor --new-window %f", {"editor", "--new-window"}, ""},
        {"\"/opt/My App/run\" --flag", {"/opt/My App/run", "--flag"}, ""},
        {R"(sh -c "echo \"hi\" \\$HOME \`x\`")", {"sh", "-c", R"(echo "hi" $HOME `x`)"}, ""},
        {"app %i", {"app", "--icon", "test-icon"}, ""},
        {"app --name=%c --from %k", {"app", "--name=Test App", "--from", "@FILE@"}, ""},
        {"app 100%%", {"app", "100%"}, ""},
        {"app \"%f\" x", {"app", "%f", "x"}, ""},
        {"app --file=%u", {"app", "--file="}, ""},
        {"\"My\\sApp\" x", {"My App", "x"}, ""},
        {"app ; rm -rf ~", {"app", ";", "rm", "-rf", "~"}, ""},
        {"app $(reboot) `id` | cat", {"app", "$(reboot)", "`id`", "|", "cat"}, ""},
        {"app %z", {}, "unknown field code %z"},
        {"app \"unclosed", {}, "unclosed quote"},
        {"app 50%", {}, "lone %"},
        {"%f", {}, "names no program"},
        {"   ", {}, "names no program"},
    };
    AppsSandbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        // Each case overwrites the same entry, so the lookup below has to read the file again. The
        // returned path is what %k must expand to.
        const QString path = box.writeApp(box.userApps(), "org.example.Exec.desktop", c.exec);
        const auto entry = apps::findDesktopEntry(QStringLiteral("org.example.Exec"));
        ASSERT_TRUE(entry.has_value());
        const auto args = apps::execArguments(*entry);
        // Tests the first character, which is the terminating zero for an empty string.
        if (*c.error) {
            ASSERT_FALSE(args.ok());
            EXPECT_TRUE(args.error().contains(QString::fromUtf8(c.error))) << args.error().toStdString();
            continue;
        }
        ASSERT_TRUE(args.ok()) << args.error().toStdString();
        QStringList expected = c.args;
        expected.replaceInStrings(QStringLiteral("@FILE@"), path);
        EXPECT_EQ(*args, expected);
    }
}

TEST(AppWindows, TellAnApplicationsWindowsFromOthers)
{
    // The second field is the StartupWMClass. It is filled here and empty in the next identity,
    // which therefore relies on the ID, the program name and the known PID 4242.
    AppIdentity withClass{"org.example.Editor", "EditorMain", "editor", {}};
    AppIdentity plain{"org.example.Editor", "", "editor", {4242}};
    // Stands in for the process lookup: PID 77 runs the editor and any other PID runs something
    // else.
    auto names = [](std::int64_t pid) { return pid == 77 ? QStringList{"editor"} : QStringList{"other"}; };
    auto window = [](const char* instance, const char* cls, std::int64_t pid) {
        ClientWindow w;
        w.instanceName = QString::fromUtf8(instance);
        w.className = QString::fromUtf8(cls);
        w.pid = pid;
        return w;
    };
    struct Case {
        const char* name;
        const AppIdentity& app;
        ClientWindow window;
        bool owned;
    };
    // The third case would match by the ID's last part and by its process, 77, but a given
    // StartupWMClass overrules both. Without one, a single match is enough, be it the class, the
    // process name or the PID.
    const Case cases[] = {
        {"StartupWMClass, either WM_CLASS part", withClass, window("x", "EditorMain", 1), true},
        {"StartupWMClass ignores letter case", withClass, window("editormain", "Y", 1), true},
        {"StartupWMClass decides alone", withClass, window("editor", "Editor", 77), false},
        {"the ID's last part", plain, window("editor", "Editor", 1), true},
        {"the whole ID", plain, window("org.example.Editor", "x", 1), true},
        {"a process running the program", plain, window("main", "Main", 77), true},
        {"a process we started", plain, window("main", "Main", 4242), true},
        {"someone else", plain, window("term", "XTerm", 5), false},
        {"no PID, other class", plain, window("term", "XTerm", 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ownsWindow(c.app, c.window, names), c.owned) << c.name;
}

TEST(AppWindows, ALauncherProgramDoesNotNameTheApplication)
{
    test::AppsSandbox box;
    // For env, the assignment and the -u option with its argument are skipped to reach the real
    // program. Interpreters, shells and flatpak give an empty name, since matching on python3 or
    // sh would claim windows of unrelated programs.
    const std::pair<const char*, const char*> cases[]
        = {{"/usr/bin/editor --new %U", "editor"}, {"env GDK_BACKEND=x11 -u FOO editor", "editor"},
            {"python3 /opt/tool/main.py", ""}, {"sh -c \"exec editor\"", ""}, {"flatpak run org.example.Editor", ""}};
    for (const auto& [exec, program] : cases) {
        box.writeApp(box.userApps(), "org.example.Editor.desktop", exec);
        const auto entry = apps::findDesktopEntry(QStringLiteral("org.example.Editor"));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(identityOf(*entry, *makeApplicationCatalog()).program, QString::fromUtf8(program)) << exec;
    }
}

TEST(AppWindows, FrontWindowPrefersTheTopShownOrdinaryOne)
{
    AppIdentity app{"org.example.Editor", "Editor", "editor", {}};
    auto w = [](WindowId id, bool hidden, bool ordinary, const char* cls = "Editor") {
        ClientWindow c;
        c.id = id;
        c.className = QString::fromUtf8(cls);
        c.hidden = hidden;
        c.ordinary = ordinary;
        return c;
    };
    // No process names are known, so ownership rests on the window class alone.
    auto none = [](std::int64_t) { return QStringList{}; };
    // Bottom to top.
    EXPECT_EQ(frontWindowOf(app, {w(1, false, true), w(2, false, true), w(3, false, true, "Other")}, none)->id, 2u);
    // Window 3 is not ordinary and window 2 is hidden, so the choice falls to window 1 at the
    // bottom.
    EXPECT_EQ(frontWindowOf(app, {w(1, false, true), w(2, true, true), w(3, false, false)}, none)->id, 1u);
    // With nothing shown, the topmost hidden window is still better than none.
    EXPECT_EQ(frontWindowOf(app, {w(1, true, true), w(2, true, true)}, none)->id, 2u);
    EXPECT_FALSE(frontWindowOf(app, {w(1, false, true, "Other")}, none).has_value());
}

} // namespace
} // namespace pm
