// Time from posting a shortcut to its key events arriving at a test X client
// (XRecord), on the test desktop of scripts/ci-services. Posting is called
// from a worker thread, as the runner does. The key up follows the 3 ms gap
// between down and up that posting keeps.
#include "actions/RealCGEventPoster.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "support/KeyRecorder.h"

#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace pm {
namespace {

using Clock = std::chrono::steady_clock;

// Owns a KeyRecorder on its own thread so arrivals are stamped when the
// server hands them over, not when the posting thread gets round to looking.
class Listener {
public:
    Listener()
    {
        m_thread = std::thread([this] {
            test::KeyRecorder recorder;
            {
                std::lock_guard lock(m_mutex);
                m_ok = recorder.ok();
                m_ready = true;
            }
            m_changed.notify_all();
            while (m_ok && !m_stop) {
                auto events = recorder.waitFor(std::size_t(-1), std::chrono::milliseconds(2));
                if (events.empty())
                    continue;
                recorder.clear();
                std::lock_guard lock(m_mutex);
                m_events.insert(m_events.end(), events.begin(), events.end());
                m_changed.notify_all();
            }
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
    }
    ~Listener()
    {
        m_stop = true;
        m_thread.join();
    }
    bool ok() const { return m_ok; }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }
    // Waits for `count` events; none when they do not come within a second.
    std::vector<test::KeyRecorder::Event> wait(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_events.size() >= count; });
        return m_events.size() >= count ? m_events : std::vector<test::KeyRecorder::Event>{};
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<test::KeyRecorder::Event> m_events;
    bool m_ready = false, m_ok = false;
    std::atomic<bool> m_stop = false;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ShortcutToKeyArrival(benchmark::State& state)
{
    Listener listener;
    RealCGEventPoster poster(x11::makeXTestKeyInjector());
    if (!listener.ok() || !poster.isTrusted()) {
        state.SkipWithError("needs the test desktop (scripts/ci-services) with XTest and XRecord");
        return;
    }
    const ModifierSet modifiers{ModifierSet::command(), ModifierSet::shift()};
    const std::size_t eventsPerShortcut = 6; // two modifiers and the key, down and up
    std::vector<double> toPress, toRelease;
    for (auto _ : state) {
        listener.clear();
        const auto start = Clock::now();
        auto done = QtConcurrent::run([&] { return poster.post(0, modifiers); }); // A
        done.waitForFinished();
        const auto events = listener.wait(eventsPerShortcut);
        if (!done.result().isSuccess() || events.size() < eventsPerShortcut) {
            state.SkipWithError("a key event did not arrive");
            return;
        }
        // Shift down, Super down, then the key down.
        const double pressMs = std::chrono::duration<double, std::milli>(events[2].seen - start).count();
        const double releaseMs = std::chrono::duration<double, std::milli>(events.back().seen - start).count();
        toPress.push_back(pressMs);
        toRelease.push_back(releaseMs);
        state.SetIterationTime(pressMs / 1000.0);
    }
    state.counters["median_key_down_ms"] = median(toPress);
    state.counters["median_last_key_up_ms"] = median(toRelease);
    std::printf(
        "shortcut to key down at the test client: median %.3f ms over %zu runs\n", median(toPress), toPress.size());
    std::printf("shortcut to last key up (after the 3 ms gap): median %.3f ms\n", median(toRelease));
}
BENCHMARK(BM_ShortcutToKeyArrival)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pm
