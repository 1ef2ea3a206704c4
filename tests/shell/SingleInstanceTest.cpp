#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace pm {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "shell_single_instance_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    // A later start in a thread of its own: its claim blocks while the
    // primary, on this thread, needs the event loop to answer.
    SingleInstance::Role claimElsewhere(const QString& key, const QByteArray& request, QString* error = nullptr)
    {
        auto later = std::async(std::launch::async, [&] {
            SingleInstance second(&tryLockFile, m_dir.path(), key);
            const auto role = second.claim(request);
            if (error)
                *error = second.error();
            return role;
        });
        (void)QTest::qWaitFor(
            [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000);
        return later.get();
    }

    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsRequestToTheFirst)
{
    SingleInstance first(&tryLockFile, m_dir.path(), QStringLiteral("k1"));
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary) << first.error().toStdString();
    QSignalSpy requests(&first, &SingleInstance::requestReceived);

    EXPECT_EQ(
        claimElsewhere(QStringLiteral("k1"), SingleInstance::openSettingsRequest), SingleInstance::Role::handedOver);
    ASSERT_TRUE(requests.count() == 1 || requests.wait(2000));
    EXPECT_EQ(requests.at(0).at(0).toByteArray(), QByteArray(SingleInstance::openSettingsRequest));

    // Another data folder is another instance.
    EXPECT_EQ(claimElsewhere(QStringLiteral("k2"), "x"), SingleInstance::Role::primary);
}

TEST_F(SingleInstanceTest, TheFirstToEndFreesThePlaceEvenWithASocketLeftBehind)
{
    {
        SingleInstance first(&tryLockFile, m_dir.path(), QStringLiteral("k"));
        ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    }
    // A process that crashed leaves its socket file; the lock went with it.
    QFile stale(m_dir.filePath(QStringLiteral("parlomatic-k.sock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance next(&tryLockFile, m_dir.path(), QStringLiteral("k"));
    EXPECT_EQ(next.claim(), SingleInstance::Role::primary) << next.error().toStdString();
}

TEST_F(SingleInstanceTest, ProgramsWeLaunchDoNotKeepThePlace)
{
    QProcess child;
    {
        SingleInstance first(&tryLockFile, m_dir.path(), QStringLiteral("k"));
        ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
        // An application launched by an action outlives us.
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(child.waitForStarted());
    }
    SingleInstance next(&tryLockFile, m_dir.path(), QStringLiteral("k"));
    EXPECT_EQ(next.claim(), SingleInstance::Role::primary) << next.error().toStdString();
    child.kill();
    child.waitForFinished();
}

TEST_F(SingleInstanceTest, AFirstThatDoesNotAnswerIsAFailureNotAHandOver)
{
    // Holds the lock but never listens: a hung program.
    SingleInstance first(&tryLockFile, m_dir.path(), QStringLiteral("k"));
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    QFile::remove(first.socketPath());

    QString error;
    EXPECT_EQ(claimElsewhere(QStringLiteral("k"), "x", &error), SingleInstance::Role::failed);
    EXPECT_NE(error.indexOf(QStringLiteral("did not answer")), -1) << error.toStdString();
}

TEST_F(SingleInstanceTest, AStartFromAnotherRuntimeFolderOnTheSameDataIsRefused)
{
    // su, cron or ssh: the same data folder, another runtime folder.
    QTemporaryDir otherRuntime;
    QTemporaryDir data;
    auto first = std::make_unique<SingleInstance>(&tryLockFile, m_dir.path(), QStringLiteral("k"), data.path());
    ASSERT_EQ(first->claim(), SingleInstance::Role::primary) << first->error().toStdString();

    SingleInstance second(&tryLockFile, otherRuntime.path(), QStringLiteral("k"), data.path());
    EXPECT_EQ(second.claim(), SingleInstance::Role::failed);
    EXPECT_TRUE(second.error().contains(QStringLiteral("already running on %1").arg(data.path())))
        << second.error().toStdString();
    // It let go of its own runtime folder: a later start there is not sent to it.
    EXPECT_FALSE(QFile::exists(second.socketPath()));

    // Another data folder from there is another instance.
    QTemporaryDir otherData;
    SingleInstance third(&tryLockFile, otherRuntime.path(), QStringLiteral("k2"), otherData.path());
    EXPECT_EQ(third.claim(), SingleInstance::Role::primary) << third.error().toStdString();

    first.reset();
    EXPECT_EQ(second.claim(), SingleInstance::Role::primary) << second.error().toStdString();
}

} // namespace
} // namespace pm
