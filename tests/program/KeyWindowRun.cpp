/*
 * Starts the key window client as a child process and turns the lines it prints into a ready flag
 * and a list of presses. Both waits poll through the same read(), so a press that arrives during
 * either is kept.
 */
#include "program/KeyWindowRun.h"

#include <QTest>

namespace pm::test {

KeyWindowRun::KeyWindowRun()
{
    m_process.start(QStringLiteral(PM_KEY_WINDOW), {});
    m_process.waitForStarted();
}

KeyWindowRun::~KeyWindowRun()
{
    m_process.kill();
    m_process.waitForFinished();
}

void KeyWindowRun::read()
{
    while (m_process.canReadLine()) {
        const QStringList f = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("ready"))
            m_ready = true;
        else if (f.value(0) == QLatin1String("press") && f.size() == 4)
            m_presses.push_back({f[1], f[2].toUInt(), f[3].toLongLong()});
    }
}

bool KeyWindowRun::waitReady(int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            m_process.waitForReadyRead(10);
            read();
            return m_ready;
        },
        timeoutMs);
}

std::optional<SeenKey> KeyWindowRun::waitForPress(const QString& keysym, int timeoutMs)
{
    std::optional<SeenKey> found;
    (void)QTest::qWaitFor(
        [&] {
            m_process.waitForReadyRead(10);
            read();
            // The loop goes on after a match, so the newest press of the keysym is returned, even
            // one read before this call.
            for (const SeenKey& k : m_presses)
                if (k.keysym == keysym)
                    found = k;
            return found.has_value();
        },
        timeoutMs);
    return found;
}

} // namespace pm::test
