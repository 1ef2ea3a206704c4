// The fallback runtime folder and the lock file in it: whoever made the folder
// first must not be able to plant the lock or receive our requests.

#include "platform/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace pm {
namespace {

// Points TMPDIR at a fresh temporary folder for each test, so the runtime folder is looked for in
// there and the user's real one stays untouched. The second temporary folder is the place that
// planted links lead to.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    // The path privateTempFolder is expected to choose: for user id 1000 it ends in
    // parlomatic-1000.
    QString folder() const { return m_tmp.filePath(QStringLiteral("parlomatic-%1").arg(getuid())); }
    static mode_t modeOf(const QString& path)
    {
        // lstat describes the entry itself, so a link would show its own mode and not that of its
        // target. If the call fails, the zeroed struct gives mode 0, which matches none of the
        // expected values. The result also holds the file type, so callers mask it with 0777.
        struct stat st {};
        ::lstat(path.toLocal8Bit().constData(), &st);
        return st.st_mode;
    }

    static bool makeFolder(const QString& path, mode_t mode)
    {
        const QByteArray name = path.toLocal8Bit();
        // mkdir takes the umask off the mode it is given: under 022, 0777 would become 0755. The
        // chmod afterwards sets exactly the mode that the row asks for.
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
    }

    QTemporaryDir m_tmp;
    QTemporaryDir m_elsewhere;
    QByteArray m_oldTmp;
};

TEST_F(RuntimeFolderTest, AMissingFolderIsMadeForThisUserAlone)
{
    const Result<QString> made = privateTempFolder();
    ASSERT_TRUE(made) << made.error().toStdString();
    EXPECT_EQ(made.value(), folder());
    EXPECT_EQ(modeOf(folder()) & 0777, 0700u);
    // Made once, it is taken again as it is.
    EXPECT_TRUE(privateTempFolder());
}

TEST_F(RuntimeFolderTest, AFolderSomeoneElseCouldUseIsRefusedWithTheReason)
{
    struct Case {
        const char* name;
        // Puts the obstacle at path and returns whether that worked, so a row whose setup failed
        // is not mistaken for a refusal.
        std::function<bool(const QString& path, const QString& elsewhere)> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"open to all", [](const QString& p, const QString&) { return makeFolder(p, 0777); },
            "other users can open it"},
        {"group may enter", [](const QString& p, const QString&) { return makeFolder(p, 0750); },
            "other users can open it"},
        {"a link to a folder of ours", [](const QString& p, const QString& e) { return QFile::link(e, p); },
            "it is a link"},
        {"a dangling link",
            [](const QString& p, const QString& e) { return QFile::link(e + QStringLiteral("/gone"), p); },
            "it is a link"},
        {"a file", [](const QString& p, const QString&) { return QFile(p).open(QIODevice::WriteOnly); },
            "it is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have left a folder, a link or a file. The first call clears a folder,
        // the second a link or a file.
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
        ASSERT_TRUE(c.plant(folder(), m_elsewhere.path()));
        const QFileInfo before(folder());
        const Result<QString> taken = privateTempFolder();
        ASSERT_FALSE(taken);
        EXPECT_TRUE(taken.error().contains(QString::fromUtf8(c.reason))) << taken.error().toStdString();
        EXPECT_TRUE(taken.error().contains(folder())) << taken.error().toStdString();
        // Left as it was found: nothing made through it, no mode changed.
        EXPECT_EQ(QFileInfo(folder()).permissions(), before.permissions());
        EXPECT_TRUE(QDir(m_elsewhere.path()).isEmpty());
    }
}

TEST_F(RuntimeFolderTest, AFolderOfAnotherUserIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // With mode 0700 the owner is the only thing left to object to; a wider mode could be refused
    // for that reason instead.
    ASSERT_TRUE(makeFolder(folder(), 0700));
    ASSERT_EQ(::chown(folder().toLocal8Bit().constData(), 65534, 65534), 0);
    const Result<QString> taken = privateTempFolder();
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().contains(QStringLiteral("belongs to another user"))) << taken.error().toStdString();
}

TEST_F(RuntimeFolderTest, TheLockFollowsNoLinkAndTakesNoSpecialFile)
{
    const QString lock = m_tmp.filePath(QStringLiteral("parlomatic.lock"));
    const QString target = m_elsewhere.filePath(QStringLiteral("victim"));
    // Counts as done only if all 4 bytes of "kept" were taken. The file closes on return, so the
    // text is in place before the lock is tried.
    const auto writeTarget = [&] {
        QFile f(target);
        return f.open(QIODevice::WriteOnly) && f.write("kept") == 4;
    };
    struct Case {
        const char* name;
        std::function<bool()> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"a dangling link", [&] { return QFile::link(target, lock); }, "link"},
        {"a link to a file", [&] { return writeTarget() && QFile::link(target, lock); }, "link"},
        {"a FIFO", [&] { return ::mkfifo(lock.toLocal8Bit().constData(), 0600) == 0; }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link leaves its target alone, so both are removed. A target left from the row
        // before would turn a dangling link into a working one.
        QFile::remove(lock);
        QFile::remove(target);
        ASSERT_TRUE(c.plant());
        // True only for the row that writes the target first. In the others the open below must
        // fail: a lock file made through the dangling link would have created the target.
        const bool hadTarget = QFile::exists(target);
        const Result<std::shared_ptr<FileLock>> taken = tryLockFile(lock);
        ASSERT_FALSE(taken);
        EXPECT_TRUE(taken.error().contains(QString::fromUtf8(c.reason))) << taken.error().toStdString();
        // Nothing was made or changed through the link.
        QFile f(target);
        ASSERT_EQ(f.open(QIODevice::ReadOnly), hadTarget);
        if (hadTarget) {
            EXPECT_EQ(f.readAll(), QByteArray("kept"));
        }
    }
    // A plain file there is the lock.
    QFile::remove(lock);
    const Result<std::shared_ptr<FileLock>> held = tryLockFile(lock);
    // Asks for both a result without an error and a lock that is not null. The variable keeps the
    // lock alive while the mode of its file is checked.
    ASSERT_TRUE(held && held.value());
    EXPECT_EQ(modeOf(lock) & 0777, 0600u);
}

} // namespace
} // namespace pm
