/*
 * Takes the place of the desktop behind the settings pages, so that a test can choose each answer
 * and read back what a page asked for. The login item and the mail composer are plain public
 * fields without a lock, to be set and read from one thread. The opener guards its lists with a
 * mutex and gives out copies, so a test may look while another thread is still adding.
 */
#pragma once

#include "platform/DesktopServices.h"
#include "platform/LoginItem.h"
#include "platform/MailComposer.h"

#include <QMutex>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace pm::test {

// A login item that keeps its state in memory; the next change may fail.
class FakeLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    Status setEnabled(bool on) override
    {
        ++calls;
        // Stays in force until the test clears `failure`; `enabled` keeps its old value.
        if (!failure.isEmpty())
            return failed(failure);
        enabled = on;
        return succeeded();
    }
    bool enabled = false;
    QString failure;
    int calls = 0;
};

// Keeps every draft; answers with `answer`.
class FakeMailComposer final : public MailComposer {
public:
    bool isAvailable() const override { return available; }
    QFuture<Status> compose(MailDraft draft) override
    {
        drafts.push_back(std::move(draft));
        // Already finished when returned, so no wait for a mail program is imitated.
        return QtFuture::makeReadyFuture(answer);
    }
    bool available = true;
    Status answer = succeeded();
    std::vector<MailDraft> drafts;
};

// Records what it was asked to open, from any thread.
class FakeOpener final : public DesktopOpener {
public:
    Status openUrl(const QUrl& url) override
    {
        const QMutexLocker lock(&mutex);
        urls.push_back(url);
        return succeeded();
    }
    Status openPath(const QString& path) override
    {
        const QMutexLocker lock(&mutex);
        paths.push_back(path);
        return succeeded();
    }
    // Lands in `paths` too, so a reveal and an open look the same to a test.
    Status reveal(const QString& path) override { return openPath(path); }
    QList<QUrl> openedUrls()
    {
        const QMutexLocker lock(&mutex);
        return urls;
    }
    QStringList openedPaths()
    {
        const QMutexLocker lock(&mutex);
        return paths;
    }

private:
    QMutex mutex;
    QList<QUrl> urls;
    QStringList paths;
};

} // namespace pm::test
