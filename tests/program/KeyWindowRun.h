#pragma once

#include <QProcess>
#include <QString>

#include <optional>
#include <vector>

namespace pm::test {

// One key press as the test window saw it.
struct SeenKey {
    QString keysym;
    unsigned state = 0; // X modifier mask
    long long monotonicMicros = 0;
};

// The pm_key_window client: takes the focus and reports the keys it gets.
class KeyWindowRun {
public:
    KeyWindowRun();
    ~KeyWindowRun();
    // It has the keyboard focus.
    bool waitReady(int timeoutMs = 10'000);
    // Waits for a press of `keysym`; the presses seen so far stay readable.
    std::optional<SeenKey> waitForPress(const QString& keysym, int timeoutMs);
    const std::vector<SeenKey>& presses() const { return m_presses; }
    void clear() { m_presses.clear(); }

private:
    void read();

    QProcess m_process;
    bool m_ready = false;
    std::vector<SeenKey> m_presses;
};

} // namespace pm::test
