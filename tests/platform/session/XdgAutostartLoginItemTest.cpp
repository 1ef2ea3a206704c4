/*
 * Switches the autostart entry on and off in a temporary configuration folder and reads it back
 * with the program's own desktop-entry reader, in some tests also with desktop-file-validate. The
 * fixture sets XDG_CONFIG_HOME before each test body, so the entry lands in autostart under that
 * folder and the user's own session settings stay as they are. Some tests then spoil the
 * surroundings, by deleting the program, marking the entry hidden or blocking the folder, and
 * check what the login item or the entry lookup reports.
 */
#include "platform/Applications.h"
#include "platform/linux/session/XdgAutostartLoginItem.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no entry is written when the
        // temporary folder could not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_savedConfig); }

    // As desktop-file-validate (desktop-file-utils) judges an entry.
    static void validate(const QString& path)
    {
        QProcess check;
        check.start(QStringLiteral("desktop-file-validate"), {path});
        // A failed ASSERT leaves only this function; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(check.waitForStarted()) << "desktop-file-validate is missing (scripts/install-deps installs it)";
        ASSERT_TRUE(check.waitForFinished());
        // The message is built only if the check fails, so after a success the output is still
        // unread for the next check. That one catches warnings, which do not show in the exit
        // code.
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        EXPECT_EQ(check.readAllStandardOutput(), QByteArray()) << "warnings for " << path.toStdString();
    }

    QTemporaryDir m_dir;
    QByteArray m_savedConfig;
};

TEST_F(LoginItemTest, TheEntryStartsThisVeryProgram)
{
    // Names that need the desktop-entry quoting rules.
    for (const QString& program :
        {QStringLiteral("/opt/parlomatic/bin/parlomatic"), QStringLiteral("/home/a user/My Apps/parlomatic"),
            QStringLiteral("/tmp/we$ird \"dir\"\\x/`100`/parlomatic")}) {
        XdgAutostartLoginItem item(program);
        ASSERT_TRUE(item.setEnabled(true));
        // The application id is joined to the literals beside it at compile time, so the macro has
        // to be a string literal itself.
        EXPECT_EQ(item.entryPath(), m_dir.filePath(QStringLiteral("autostart/" PARLOMATIC_APP_ID ".desktop")));
        EXPECT_TRUE(item.isEnabled());

        // Read back the way a session starts it.
        const auto entry = apps::readDesktopEntry(item.entryPath(), QStringLiteral(PARLOMATIC_APP_ID));
        ASSERT_TRUE(entry) << entry.error().toStdString();
        const auto args = apps::execArguments(entry.value());
        ASSERT_TRUE(args) << args.error().toStdString();
        // The whole path must come back as one argument. Without quoting, the spaces in "/home/a
        // user/My Apps/parlomatic" would split it into three.
        EXPECT_EQ(args.value(), QStringList{program});
        // This key names one file and not a command line, so it must read back as the bare path.
        EXPECT_EQ(entry.value().tryExec, program);
        validate(item.entryPath());
    }
}

// The session shows it as the launcher shows the program: the same name and
// icon, and its windows are matched to it alike.
TEST_F(LoginItemTest, TheEntryIsTheLaunchersOwn)
{
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/parlomatic"));
    ASSERT_TRUE(item.setEnabled(true));
    const auto autostart = apps::readDesktopEntry(item.entryPath(), QStringLiteral(PARLOMATIC_APP_ID));
    const auto launcher = apps::readDesktopEntry(QStringLiteral(PM_LAUNCHER_ENTRY), QStringLiteral(PARLOMATIC_APP_ID));
    ASSERT_TRUE(autostart && launcher);
    EXPECT_EQ(autostart.value().name, launcher.value().name);
    EXPECT_EQ(autostart.value().icon, QStringLiteral(PARLOMATIC_APP_ID));
    EXPECT_EQ(autostart.value().icon, launcher.value().icon);
    EXPECT_EQ(autostart.value().startupWMClass, launcher.value().startupWMClass);
    // The launcher's entry gives a bare name, to be found through PATH, while the autostart entry
    // holds the full path it was made with.
    EXPECT_EQ(launcher.value().exec, QStringLiteral("parlomatic"));
    validate(QStringLiteral(PM_LAUNCHER_ENTRY));
}

// Removing the package leaves the user's entry behind; its TryExec makes a
// desktop skip it, read here by the same rules as any application entry.
TEST_F(LoginItemTest, TheEntryIsSkippedOnceTheProgramIsGone)
{
    const QString program = m_dir.filePath(QStringLiteral("bin/parlomatic"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
    QFile executable(program);
    ASSERT_TRUE(executable.open(QIODevice::WriteOnly));
    executable.write("#!/bin/sh\n");
    executable.close();
    // The program has to be executable as well as present, or the first lookup below would already
    // skip the entry.
    ASSERT_TRUE(executable.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    XdgAutostartLoginItem item(program);
    ASSERT_TRUE(item.setEnabled(true));
    const QString id = QStringLiteral(PARLOMATIC_APP_ID);
    const QString applications = m_dir.filePath(QStringLiteral("data/applications"));
    ASSERT_TRUE(QDir().mkpath(applications));
    // The lookup goes by id through the data folders and not through autostart, so the entry is
    // copied to where it will be searched for.
    ASSERT_TRUE(QFile::copy(item.entryPath(), applications + QLatin1Char('/') + id + QStringLiteral(".desktop")));
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    // The data home holds the copy, and the other search path leads to a folder that does not
    // exist. An installed launcher with the same id therefore cannot be found in its place once
    // the program is gone.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", m_dir.filePath(QStringLiteral("none")).toLocal8Bit());

    EXPECT_TRUE(apps::findDesktopEntry(id).has_value());
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_FALSE(apps::findDesktopEntry(id).has_value());

    qputenv("XDG_DATA_HOME", savedData);
    qputenv("XDG_DATA_DIRS", savedDirs);
}

TEST_F(LoginItemTest, OffRemovesTheEntryAndADesktopsHiddenMarkCountsAsOff)
{
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/parlomatic"));
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true));
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false)); // already off

    // Session settings switch an entry off by marking it rather than deleting it.
    ASSERT_TRUE(item.setEnabled(true));
    // In a desktop entry an added line belongs to the last group of the file, so this mark counts
    // only while the main group comes last.
    QFile f(item.entryPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Hidden=true\n");
    // Closing writes out Qt's buffer, so the mark is in the file before isEnabled looks.
    f.close();
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true)); // turning it on again writes it afresh
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(LoginItemTest, AnUnwritableFolderIsAFailureThatNamesIt)
{
    // A plain file of that name stops the folder from being made even for root, whom permissions
    // would not hold back.
    QFile blocker(m_dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const Status s = XdgAutostartLoginItem(QStringLiteral("/usr/bin/parlomatic")).setEnabled(true);
    EXPECT_FALSE(s);
    EXPECT_NE(s.error().indexOf(QStringLiteral("autostart")), -1) << s.error().toStdString();
}

TEST_F(LoginItemTest, AReadOnlyAutostartFolderFailsBothWaysAndChangesNothing)
{
    const std::unique_ptr<LoginItem> item = makeLoginItem();
    const QString folder = m_dir.filePath(QStringLiteral("autostart"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The folder is read-only just for this block. It must be writable again afterwards, as
        // the next setEnabled(true) has to succeed.
        const test::ReadOnlyFolder readOnly(folder);
        const Status on = item->setEnabled(true);
        EXPECT_FALSE(on);
        EXPECT_NE(on.error().indexOf(folder), -1) << on.error().toStdString();
        EXPECT_FALSE(item->isEnabled());
    }
    ASSERT_TRUE(item->setEnabled(true));
    {
        // Deleting a file needs write access to its folder, so switching off must fail too and
        // leave the entry enabled.
        const test::ReadOnlyFolder readOnly(folder);
        const Status off = item->setEnabled(false);
        EXPECT_FALSE(off);
        EXPECT_NE(off.error().indexOf(folder), -1) << off.error().toStdString();
        EXPECT_TRUE(item->isEnabled());
    }
}

} // namespace
} // namespace pm
