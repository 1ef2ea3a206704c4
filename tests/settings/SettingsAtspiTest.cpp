// The settings window read from the accessibility bus by a real screen
// reader client (pyatspi), on the test desktop of scripts/ci-services.

#include "SettingsHarness.h"
#include "settings/SettingsRootView.h"
#include "support/QtTestApp.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <iostream>

namespace pm::test {
namespace {

// One line of the client's output: four fields parted by tabs, in this order. The checks below go
// by role, name and states.
struct Listed {
    int depth = 0;
    QString role;
    QString name;
    QStringList states;
};

QList<Listed> parse(const QString& text)
{
    QList<Listed> all;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Empty fields are kept here, unlike empty lines: "2, text, (nothing), focused" still
        // gives four fields and a node with an empty name, which is how an unnamed control comes
        // to light. A line with fewer than three tabs is no node and is passed over.
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 4)
            continue;
        all << Listed{f[0].toInt(), f[1], f[2], f[3].split(QLatin1Char(','), Qt::SkipEmptyParts)};
    }
    return all;
}

// Roles are compared whole and by case. A role outside this list is neither printed nor required
// to have a name, so a new kind of control has to be added here to be checked.
bool interactive(const QString& role)
{
    static const QStringList roles{"push button", "check box", "radio button", "page tab", "spin button", "slider",
        "text", "entry", "combo box", "toggle button", "link", "menu item"};
    return roles.contains(role);
}

class SettingsAtspiTest : public SettingsHarness {
public:
    static void SetUpTestSuite()
    {
        // Qt's bridge starts with the program, as it does when a screen reader runs.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static and not locals of this function.
        static int argc = 1;
        static char name[] = "settings_atspi_test";
        static char* argv[] = {name, nullptr};
        // A process may hold one application object, so an existing one is kept. The variable
        // above is set first because Qt reads it while the application starts.
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
};

TEST_F(SettingsAtspiTest, AScreenReaderReadsTheNamedControlsOfTheWindow)
{
    ASSERT_FALSE(qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()) << "run inside scripts/ci-services";
    // Phrases 1, 3, 5 and 7 are switched off and 2, 4 and 6 are on, so the list shows check boxes
    // in both states.
    QList<Phrase> phrases = numberedPhrases(7, true);
    phrases.push_back(phrase(QStringLiteral("lock screen")));
    make(phrases);
    SettingsRootView view(context());
    view.setWindowTitle(QStringLiteral("Parlomatic Settings"));
    view.show();
    // A visible window is not enough: the client is started only once Qt reports accessibility as
    // active, and the event loop has to run for that to happen.
    ASSERT_TRUE(spinUntil([&] { return view.isVisible() && QAccessible::isActive(); }, 20'000))
        << "the bridge to the accessibility bus came up";

    QProcess client;
    // Debian's own interpreter, which has Debian's pyatspi (not a python first on PATH).
    client.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(PM_ATSPI_TREE_SCRIPT), QString::number(QCoreApplication::applicationPid())});
    // The client asks this process over D-Bus: the event loop answers while it reads.
    ASSERT_TRUE(spinUntil([&] { return client.state() == QProcess::NotRunning; }, 60'000));
    // Read before the exit code is checked, so that a failing client's own message ends up in the
    // test's output.
    const QString err = QString::fromUtf8(client.readAllStandardError());
    ASSERT_EQ(client.exitCode(), 0) << err.toStdString();
    const QList<Listed> listed = parse(QString::fromUtf8(client.readAllStandardOutput()));

    QStringList controls;
    QStringList unnamed;
    bool window = false;
    for (const Listed& node : listed) {
        if (node.role == QLatin1String("frame") && node.name == QLatin1String("Parlomatic Settings"))
            window = true;
        if (!interactive(node.role))
            continue;
        // Gives entries such as: page tab "Phrases" selected. The state words come last and in a
        // fixed order, because the expected texts below are compared with whole entries.
        controls << node.role + QStringLiteral(" \"") + node.name + QLatin1Char('"')
                + (node.states.contains(QStringLiteral("checked")) ? QStringLiteral(" checked") : QString())
                + (node.states.contains(QStringLiteral("selected")) ? QStringLiteral(" selected") : QString());
        // A name made of spaces alone counts as no name.
        if (node.name.trimmed().isEmpty())
            unnamed << node.role;
    }
    // Printed ahead of the checks, so the log shows what the client read even when one of them
    // fails.
    std::cout << "[ at-spi   ] " << controls.size() << " controls:\n";
    for (const QString& c : controls)
        std::cout << "    " << c.toStdString() << '\n';

    EXPECT_TRUE(window) << "the window is a frame named by its title";
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString();
    // An entry must match to its end. The "Enable 'phrase 1'" box without "checked" therefore also
    // shows that the phrase is off, and "General" without "selected" that its tab is not the open
    // one.
    for (const char* expected : {"page tab \"Phrases\" selected", "page tab \"General\"",
             "check box \"Enable 'lock screen'\" checked", "check box \"Enable 'phrase 1'\"",
             "push button \"Delete 'lock screen'\"", "push button \"Edit 'phrase 3'\"", "text \"Search phrases\""})
        EXPECT_TRUE(controls.contains(QString::fromUtf8(expected))) << expected;
    int labels = 0;
    for (const Listed& node : listed)
        if (node.role == QLatin1String("label") && !node.name.isEmpty())
            ++labels;
    EXPECT_GT(labels, 10) << "the page's texts are labels with their words";
}

} // namespace
} // namespace pm::test
