// The parlomatic program as a whole process, read from the accessibility bus
// by a screen reader's client library (atspi_tree.py on pyatspi): its windows
// are frames named by their titles, and Tab lands only on named controls.

#include "program/ProgramRun.h"
#include "program/XProbe.h"
#include "shell/AtspiReader.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

// "role<TAB>name" of each object the program shows.
QStringList readTree(const ProgramRun& run)
{
    QProcess client;
    // Debian's own interpreter, which has Debian's pyatspi.
    client.start(
        QStringLiteral("/usr/bin/python3"), {QStringLiteral(PM_ATSPI_TREE_SCRIPT), QString::number(run.pid())});
    if (!client.waitForFinished(60'000))
        return {};
    QStringList nodes;
    for (const QString& line : QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 3)
            nodes << f[1] + QLatin1Char('\t') + f[2];
    }
    return nodes;
}

TEST(ProgramAtspi, TheWindowsAreFramesAndContinueTakesTheKeyboardIntoTheNextPage)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        FAIL() << "no test desktop: run under eval \"$(scripts/ci-services start)\"";
    // Qt's bridge comes up as it does when a screen reader runs.
    const auto readable = [](const ProgramHome& home) {
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        return env;
    };
    {
        ProgramHome home; // a first launch: onboarding
        ProgramRun run(home, readable(home));
        ASSERT_TRUE(
            QTest::qWaitFor([] { return findWindow(QStringLiteral("Welcome to Parlomatic")).has_value(); }, 20'000))
            << run.output().toStdString();
        const QStringList tree = readTree(run);
        EXPECT_TRUE(tree.contains(QStringLiteral("frame\tWelcome to Parlomatic"))) << tree.join(" | ").toStdString();
        EXPECT_TRUE(tree.contains(QStringLiteral("push button\tContinue")));
        // Return is Continue: the keyboard goes into the permissions page.
        AtspiReader reader(run.pid());
        ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();
        reader.events();
        reader.press(QStringLiteral("Return"));
        const QStringList moves = AtspiReader::focusMoves(reader.events(1500));
        EXPECT_TRUE(moves.contains(QStringLiteral("push button Grant Microphone"))) << moves.join(" | ").toStdString();
    }
    ProgramHome home;
    home.completeSetUp();
    ProgramRun run(home, readable(home));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("Launch: program path="))) << run.output().toStdString();
    // A second start asks for the settings.
    ProgramRun second(home, readable(home));
    ASSERT_TRUE(second.waitForExit()) << second.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return findWindow(QStringLiteral("Parlomatic Settings")).has_value(); }, 20'000))
        << run.output().toStdString();
    const QStringList tree = readTree(run);
    EXPECT_TRUE(tree.contains(QStringLiteral("frame\tParlomatic Settings"))) << tree.join(" | ").toStdString();
}

// Tab through the settings window of the program: every stop a screen reader
// lands on says what it is.
TEST(ProgramAtspi, TabThroughTheSettingsWindowStopsOnlyOnNamedControls)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        FAIL() << "no test desktop: run under eval \"$(scripts/ci-services start)\"";
    ProgramHome home;
    home.completeSetUp();
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    ProgramRun run(home, env);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("Launch: program path="))) << run.output().toStdString();
    ProgramRun second(home, env);
    ASSERT_TRUE(second.waitForExit()) << second.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return findWindow(QStringLiteral("Parlomatic Settings")).has_value(); }, 20'000));
    AtspiReader reader(run.pid());
    ASSERT_TRUE(reader.ready()) << reader.errors().toStdString();
    reader.events();
    QStringList stops;
    for (int i = 0; i < 24; ++i) {
        reader.press(QStringLiteral("Tab"));
        stops << AtspiReader::focusMoves(reader.events(250));
    }
    const std::string said = stops.join(QStringLiteral(" | ")).toStdString();
    ASSERT_GE(stops.size(), 12) << said;
    for (const QString& stop : stops)
        EXPECT_FALSE(stop.endsWith(QLatin1Char(' '))) << "a stop that says nothing: " << said;
    // From the last page tab straight to the page's search and Add phrase.
    const qsizetype last = stops.indexOf(QStringLiteral("page tab Feedback"));
    ASSERT_GE(last, 0) << said;
    EXPECT_EQ(stops.mid(last + 1, 2), QStringList({"text Search phrases", "push button Add phrase"})) << said;
}

} // namespace
} // namespace pm::test
