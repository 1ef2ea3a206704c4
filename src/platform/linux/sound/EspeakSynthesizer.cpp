/*
 * Speaks text by rendering it with espeak-ng into a mono clip and handing the clip to a
 * SoundOutput. The synthesizer objects share one Worker, whose detached thread starts the library,
 * publishes its voices and then waits for jobs. There is a single job slot, so a new submit()
 * replaces a job not yet taken, whichever object sent it. A generation counter, raised by submit()
 * and cancel(), marks older work as stale: the sample callback and synthesize() compare it with
 * their job's number and drop what no longer matches.
 */
#include "platform/linux/sound/EspeakSynthesizer.h"

#include "base/AppLog.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <espeak-ng/speak_lib.h>
#include <mutex>
#include <optional>
#include <thread>

namespace pm {

namespace {

// Handed to the library as user data for one synthesis. It points at locals of synthesize(), which
// is sound because synchronous mode runs the callbacks before espeak_Synth() returns.
struct Collect {
    std::vector<std::int16_t>* samples;
    std::uint64_t generation;
    const std::atomic<std::uint64_t>* current;
};

// Called by the library, on the worker, with each block of samples; a
// non-zero return stops the synthesis.
int onSynth(short* wav, int count, espeak_EVENT* events)
{
    auto* collect = events ? static_cast<Collect*>(events->user_data) : nullptr;
    if (!collect)
        return 0;
    // A newer request or a cancel has raised the counter, so rendering ends at this block instead
    // of running through the rest of the text.
    if (collect->generation != collect->current->load())
        return 1;
    if (wav && count > 0)
        collect->samples->insert(collect->samples->end(), wav, wav + count);
    return 0;
}

// The first language of a voice: a list of (priority byte, name, NUL).
QString firstLanguage(const char* languages)
{
    if (!languages || !languages[0])
        return {};
    // Skips the priority byte and reads up to the first NUL: the bytes 5, "en-us", NUL give
    // "en-us".
    return QString::fromUtf8(languages + 1);
}

} // namespace

class EspeakSynthesizer::Worker {
public:
    static std::shared_ptr<Worker> shared()
    {
        // Never torn down: the library cannot be started a second time in
        // one process, and the thread ends with it.
        static std::shared_ptr<Worker> worker = [] {
            auto w = std::make_shared<Worker>();
            // The thread's own copy of the pointer keeps the worker alive even when the static one
            // is destroyed at exit.
            std::thread([w] { w->run(); }).detach();
            return w;
        }();
        return worker;
    }

    void waitUntilReady() const
    {
        std::unique_lock lock(m_mutex);
        // m_ready is set once and never cleared, so only calls made during start-up block here.
        m_wake.wait(lock, [this] { return m_ready; });
    }
    std::vector<SpeechVoice> voices() const
    {
        waitUntilReady();
        std::lock_guard lock(m_mutex);
        return m_voices;
    }
    bool isAvailable() const
    {
        waitUntilReady();
        std::lock_guard lock(m_mutex);
        return m_available;
    }
    void submit(QString text, QString voice, std::shared_ptr<SoundOutput> output)
    {
        {
            std::lock_guard lock(m_mutex);
            // The number is raised and stored with the job under one lock, so the counter equals
            // the newest job's number until the next submit() or cancel().
            m_job = Job{std::move(text), std::move(voice), std::move(output), ++m_generation};
        }
        m_wake.notify_all();
    }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        // Raising the number makes a job already being rendered stale; emptying the slot drops one
        // that has not begun.
        ++m_generation;
        m_job.reset();
    }

private:
    struct Job {
        QString text;
        QString voice;
        std::shared_ptr<SoundOutput> output;
        std::uint64_t generation = 0;
    };

    void run()
    {
        // Synchronous output delivers the samples to the callback instead of playing them. The
        // return value is the sample rate, or negative on failure; the DONT_EXIT flag makes
        // missing voice data a failure here rather than the end of the process.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        std::vector<SpeechVoice> voices;
        if (rate > 0) {
            espeak_SetSynthCallback(&onSynth);
            if (const espeak_VOICE** list = espeak_ListVoices(nullptr)) {
                for (; *list; ++list) {
                    const espeak_VOICE* v = *list;
                    voices.push_back({QString::fromUtf8(v->identifier ? v->identifier : ""),
                        QString::fromUtf8(v->name ? v->name : ""), firstLanguage(v->languages)});
                }
            }
        } else {
            appLog::coordinator().error(QStringLiteral("Speech synthesis unavailable: espeak-ng did not start"));
        }
        {
            std::lock_guard lock(m_mutex);
            m_available = rate > 0;
            if (rate > 0)
                m_sampleRate = rate;
            m_voices = std::move(voices);
            m_ready = true;
        }
        m_wake.notify_all();

        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_job.has_value(); });
                job = std::move(*m_job);
                m_job.reset();
            }
            // Read without the lock because only this thread writes m_available and m_sampleRate.
            // Without the library, a job still gives an audible sign.
            if (m_available)
                synthesize(job);
            else
                job.output->beep();
        }
    }

    void synthesize(const Job& job)
    {
        const QByteArray voice = (job.voice.isEmpty() ? QStringLiteral("en-us") : job.voice).toUtf8();
        if (espeak_SetVoiceByName(voice.constData()) != EE_OK)
            espeak_SetVoiceByName("en");
        std::vector<std::int16_t> samples;
        Collect collect{&samples, job.generation, &m_generation};
        const QByteArray text = job.text.toUtf8();
        // The size counts the terminating NUL, hence the + 1.
        espeak_Synth(text.constData(), static_cast<size_t>(text.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
            nullptr, &collect);
        // Checked again because a newer request can arrive after the last callback. Text that
        // yields no sound leaves the vector empty and plays nothing.
        if (job.generation != m_generation.load() || samples.empty())
            return;
        auto clip = std::make_shared<PcmClip>();
        clip->sampleRate = m_sampleRate;
        clip->channels = 1;
        clip->samples = std::move(samples);
        job.output->playClip(QString::fromLatin1(outputKey), std::move(clip));
    }

    mutable std::mutex m_mutex;
    // Serves two kinds of waiters, callers waiting for m_ready and the worker waiting for a job,
    // so wake-ups use notify_all().
    mutable std::condition_variable m_wake;
    bool m_ready = false;
    bool m_available = false;
    int m_sampleRate = 22050;
    std::vector<SpeechVoice> m_voices;
    std::optional<Job> m_job;
    // Atomic because the callback and synthesize() read it without taking the mutex.
    std::atomic<std::uint64_t> m_generation{0};
};

EspeakSynthesizer::EspeakSynthesizer(std::shared_ptr<SoundOutput> output)
    : m_output(std::move(output))
    , m_worker(Worker::shared())
{
}

EspeakSynthesizer::~EspeakSynthesizer() { m_worker->cancel(); }

std::vector<SpeechVoice> EspeakSynthesizer::voices() const { return m_worker->voices(); }
bool EspeakSynthesizer::isAvailable() const { return m_worker->isAvailable(); }

void EspeakSynthesizer::speak(const QString& text, const QString& voiceIdentifier)
{
    m_worker->submit(text, voiceIdentifier, m_output);
    m_output->stop(QString::fromLatin1(outputKey));
}

void EspeakSynthesizer::stop()
{
    // Cancel comes first: in the reverse order, a job finishing between the two calls could still
    // start its clip.
    m_worker->cancel();
    m_output->stop(QString::fromLatin1(outputKey));
}

} // namespace pm
