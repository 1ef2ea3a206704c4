/*
 * Fakes for everything the action runner talks to. Each one writes a call to the CallLog it was
 * given and then answers from public fields, which a test sets before it starts a run. As all
 * fakes of a test can share one log, the order of calls across different services can be checked
 * too. They keep only a reference to the log, so it has to outlive them. Calls that would hold up
 * their caller are logged as blocking, which lets a test prove that none was made on the main
 * thread.
 */
#pragma once

#include "actions/AppLaunching.h"
#include "actions/CGEventPosting.h"
#include "actions/KeyChords.h"
#include "actions/WindowCommands.h"
#include "platform/AudioControl.h"
#include "platform/DesktopServices.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace pm::test {

// Gives a future that is finished before the caller sees it. The future shares its state with the
// promise, so it stays valid after the local promise is gone.
inline QFuture<ActionResult> ready(const ActionResult& r)
{
    QPromise<ActionResult> p;
    QFuture<ActionResult> f = p.future();
    p.start();
    p.addResult(r);
    // Needed before the promise goes out of scope, because the destructor of an unfinished
    // QPromise cancels its future.
    p.finish();
    return f;
}

// The calls every fake saw, in order, from whichever thread; and whether any
// call that may block was made on the main thread.
class CallLog {
public:
    // Blocking is the default, so a fake has to say so when a call is harmless on the main thread.
    // Those that return a future pass false, since they do not hold the caller up.
    void add(const QString& entry, bool mayBlock = true)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << entry;
        // Without an application there is no main thread to compare with, and the call is then
        // only listed.
        if (mayBlock && QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread())
            m_blockedMain << entry;
    }
    // Returns a copy taken under the lock, so the caller can read it while other threads go on
    // adding.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Holds the entries and not just a flag, so a failed comparison names the calls that were made
    // on the wrong thread.
    QStringList blockedMain() const
    {
        QMutexLocker lock(&m_mutex);
        return m_blockedMain;
    }
    void clear()
    {
        // One lock covers both lists, so no call can land between the two clears and stay in only
        // one of them.
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
        m_blockedMain.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
    QStringList m_blockedMain;
};

// Stands behind both posting interfaces, for single keys and for chords. Both kinds of post answer
// with the same result field.
class FakePoster final : public CGEventPosting, public KeyChordPosting {
public:
    explicit FakePoster(CallLog& log) : m_log(log) {}
    bool isTrusted() override
    {
        m_log.add(QStringLiteral("trusted?"));
        return trusted;
    }
    ActionResult post(std::uint16_t keyCode, ModifierSet modifiers) override
    {
        // Logged before the throw, so a failed attempt shows up in the call list like any other.
        m_log.add(QStringLiteral("post %1+%2").arg(keyCode).arg(modifiers.rawValue));
        if (throwOnPost)
            throw std::runtime_error("poster exploded");
        return result;
    }
    ActionResult postChord(const QString& chord) override
    {
        m_log.add(QStringLiteral("chord ") + chord);
        return result;
    }
    // Not logged, so the expected calls are the same whether or not the runner asks for the
    // reason.
    QString deniedReason() override { return reason; }

    // Atomic, so a test may change it while another thread asks. The other fields are plain and
    // must be set before the run.
    std::atomic<bool> trusted = true;
    QString reason; // while not trusted
    bool throwOnPost = false;
    ActionResult result = ActionResult::success();

private:
    CallLog& m_log;
};

// Launching and activating leave both sets as they are: an app that was launched still counts as
// not running until the test adds it to running.
class FakeLauncher final : public AppLaunching {
public:
    explicit FakeLauncher(CallLog& log) : m_log(log) {}
    bool isInstalled(const QString& id) override
    {
        m_log.add(QStringLiteral("installed? ") + id);
        return installed.contains(id);
    }
    bool isRunning(const QString& id) override
    {
        m_log.add(QStringLiteral("running? ") + id);
        return running.contains(id);
    }
    QFuture<ActionResult> launchAndWait(const QString& id, double timeoutSeconds) override
    {
        m_log.add(QStringLiteral("launch %1 %2").arg(id).arg(timeoutSeconds), false);
        // Thrown from the call itself, before there is a future, so the runner has to catch it
        // where it makes the call.
        if (throwOnLaunch)
            throw std::runtime_error("launcher exploded");
        return ready(launchResult);
    }
    QFuture<ActionResult> activate(const QString& id) override
    {
        m_log.add(QStringLiteral("activate ") + id, false);
        return ready(activateResult);
    }

    QSet<QString> installed;
    QSet<QString> running;
    bool throwOnLaunch = false;
    ActionResult launchResult = ActionResult::success();
    ActionResult activateResult = ActionResult::success();

private:
    CallLog& m_log;
};

class FakeWindows final : public WindowCommands {
public:
    explicit FakeWindows(CallLog& log) : m_log(log) {}
    QFuture<ActionResult> perform(WindowAction action) override
    {
        m_log.add(QStringLiteral("window ") + rawValue(action), false);
        if (cancelled) {
            // ready() cannot give this state: finished and cancelled, with no result added. Anyone
            // who reads result() without checking first would go wrong on it.
            QFutureInterface<ActionResult> gone;
            gone.reportStarted();
            gone.cancel();
            gone.reportFinished();
            return gone.future();
        }
        return ready(result);
    }
    ActionResult result = ActionResult::success();
    // The host's work was cancelled (its pool shut down) before it answered.
    bool cancelled = false;

private:
    CallLog& m_log;
};

class FakeOpener final : public DesktopOpener {
public:
    explicit FakeOpener(CallLog& log) : m_log(log) {}
    Status openUrl(const QUrl& url) override
    {
        // Fully encoded, so that an expected entry is plain text with one spelling for each URL.
        m_log.add(QStringLiteral("url ") + url.toString(QUrl::FullyEncoded));
        return status;
    }
    // Does not look whether the path exists. A "Folder not found" must therefore come from the
    // runner, before it gets here.
    Status openPath(const QString& path) override
    {
        m_log.add(QStringLiteral("open ") + path);
        return status;
    }
    Status reveal(const QString& path) override
    {
        m_log.add(QStringLiteral("reveal ") + path);
        return status;
    }
    // The answer to all three calls.
    Status status = succeeded();

private:
    CallLog& m_log;
};

// Remembers what was set, so a read after a successful write gives the new value.
class FakeAudio final : public AudioControl {
public:
    explicit FakeAudio(CallLog& log) : m_log(log) {}
    Result<double> outputVolume() override
    {
        m_log.add(QStringLiteral("volume?"));
        return readFails ? Result<double>::failure(QStringLiteral("no default sink")) : Result<double>(volume);
    }
    Status setOutputVolume(double v) override
    {
        m_log.add(QStringLiteral("volume %1").arg(v));
        // A refused write leaves the volume at its old value, so a later read tells that nothing
        // changed.
        if (writeFails)
            return failed(QStringLiteral("sink refused"));
        volume = v;
        return succeeded();
    }
    Result<bool> outputMuted() override
    {
        m_log.add(QStringLiteral("muted?"));
        return readFails ? Result<bool>::failure(QStringLiteral("no default sink")) : Result<bool>(muted);
    }
    Status setOutputMuted(bool m) override
    {
        m_log.add(QStringLiteral("mute %1").arg(m));
        muted = m;
        return writeFails ? failed(QStringLiteral("sink refused")) : succeeded();
    }
    Result<bool> inputMuted() override
    {
        m_log.add(QStringLiteral("mic muted?"));
        // Speaks of a source where the output side speaks of a sink, so the text shows which of
        // the two was asked.
        return readFails ? Result<bool>::failure(QStringLiteral("no default source")) : Result<bool>(micMuted);
    }
    Status setInputMuted(bool m) override
    {
        m_log.add(QStringLiteral("mic mute %1").arg(m));
        micMuted = m;
        return writeFails ? failed(QStringLiteral("source refused")) : succeeded();
    }

    // The starting point for relative changes; a test that expects a volume after a step counts
    // from here.
    double volume = 0.5;
    bool muted = false;
    bool micMuted = false;
    // Makes all three reads fail; the stored values are not touched.
    bool readFails = false;
    // Makes all three setters answer with a failure.
    bool writeFails = false;

private:
    CallLog& m_log;
};

} // namespace pm::test
