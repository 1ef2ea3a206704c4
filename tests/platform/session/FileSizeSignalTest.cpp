#include "core/JSONPhraseStore.h"
#include "platform/linux/session/FileSizeSignal.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pm {
namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A save over `ulimit -f` fails like a full disk and the program lives on,
// with the signal set as the program sets it at launch. The save runs in a
// child, so that the limit and a death stay there.
TEST(FileSizeSignal, ASaveOverTheFileSizeLimitFailsLikeAFullDiskAndThePhraseFileStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.json"));
    JSONPhraseStore store(path);
    store.load();
    store.add(Phrase::make(QUuid::createUuid(), QStringLiteral("short"), Action::toggleMute(), true, 1, 0,
        QDateTime::currentDateTimeUtc()));
    const QByteArray before = readAll(path);
    ASSERT_GT(before.size(), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ignoreFileSizeSignal();
        const rlimit limit{static_cast<rlim_t>(before.size() + 16), static_cast<rlim_t>(before.size() + 16)};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            store.add(Phrase::make(QUuid::createUuid(), QString(400, QLatin1Char('l')), Action::toggleMute(), true, 1,
                0, QDateTime::currentDateTimeUtc()));
        } catch (const StoreError& e) {
            const QString text = QString::fromUtf8(e.what());
            _exit(text.endsWith(QStringLiteral(": the disk is full. Free some space, then try again.")) ? 0 : 2);
        }
        _exit(3); // saved past the limit
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another reason was given, 3: the save did not fail";
    EXPECT_EQ(readAll(path), before);
}

} // namespace
} // namespace pm
