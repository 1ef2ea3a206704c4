/*
 * Checks how folder and file paths follow from the XDG environment variables, and how
 * ensureFolder() makes folders. Path functions are held in tables as callables and asked again
 * after each change of the environment, so they must read it on each call rather than remember an
 * earlier answer. The sandbox supplies the home and data folders that the expected paths are built
 * from.
 */
#include "base/Paths.h"
#include "base/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace pm {
namespace {

class PathsTest : public ::testing::Test {
protected:
    test::XdgSandbox sandbox;
};

struct XdgCase {
    const char* variable;
    std::function<QString()> resolve;
    QString belowHome; // the default when the variable is not usable
    QString product; // appended to the XDG folder
};

TEST_F(PathsTest, XdgFoldersHonourTheVariableOnlyWhenAbsolute)
{
    const XdgCase cases[] = {
        {"XDG_DATA_HOME", Paths::productFolder, QStringLiteral(".local/share"), QStringLiteral("/Parlomatic")},
        {"XDG_CONFIG_HOME", Paths::configHome, QStringLiteral(".config"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        // For XDG_DATA_HOME this gives the home folder followed by /.local/share/Parlomatic.
        const QString fallback = sandbox.home() + QLatin1Char('/') + c.belowHome + c.product;

        qputenv(c.variable, "/srv/xdg");
        EXPECT_EQ(c.resolve(), QStringLiteral("/srv/xdg") + c.product);
        // A trailing slash in the variable must not end up doubled, as in "/srv/xdg//Parlomatic".
        qputenv(c.variable, "/srv/xdg/");
        EXPECT_EQ(c.resolve(), QStringLiteral("/srv/xdg") + c.product);
        qputenv(c.variable, "");
        EXPECT_EQ(c.resolve(), fallback);
        // A relative value is ignored as a whole, not resolved against the working folder.
        qputenv(c.variable, "relative/folder");
        EXPECT_EQ(c.resolve(), fallback);
        qunsetenv(c.variable);
        EXPECT_EQ(c.resolve(), fallback);
    }
}

TEST_F(PathsTest, ProductFilesLiveInTheProductFolder)
{
    const QString product = sandbox.dataHome() + QStringLiteral("/Parlomatic");
    const std::pair<std::function<QString()>, QString> cases[] = {
        {Paths::phraseFile, QStringLiteral("config.json")},
        {Paths::soundsFolder, QStringLiteral("sounds")},
        {Paths::crashesFolder, QStringLiteral("crashes")},
        {Paths::lmFolder, QStringLiteral("lm")},
        {Paths::logFolder, QStringLiteral("logs")},
        {Paths::logFile, QStringLiteral("logs/parlomatic.log")},
    };
    for (const auto& [resolve, relative] : cases)
        EXPECT_EQ(resolve(), product + QLatin1Char('/') + relative);
}

TEST_F(PathsTest, EnsureFolderCreatesParentsAndReportsFailure)
{
    const QString nested = sandbox.path(QStringLiteral("a/b/c"));
    EXPECT_TRUE(Paths::ensureFolder(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(Paths::ensureFolder(nested)) << "an existing folder is success";

    // An ordinary file stands where a parent folder would have to be. This makes creation fail
    // even for a user whom permissions do not stop.
    QFile blocker(sandbox.path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(Paths::ensureFolder(sandbox.path(QStringLiteral("file/below"))));
    EXPECT_FALSE(Paths::ensureFolder(QString()));
}

} // namespace
} // namespace pm
