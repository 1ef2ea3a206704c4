/*
 * Runs the real synthesiser against a sound output that plays nothing and keeps each clip with its
 * key. A clip may arrive after speak has returned and from another thread, so the output guards
 * its list with a mutex, and the speaking test waits for the expected number of clips before it
 * looks at them. Both tests need espeak's voices to be installed.
 */
#include "platform/linux/sound/EspeakSynthesizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pm {
namespace {

// Collects what the synthesiser hands to the output.
struct RecordingOutput final : SoundOutput {
    std::mutex mutex;
    std::condition_variable played;
    std::vector<std::pair<QString, std::shared_ptr<const PcmClip>>> clips;
    int stops = 0;

    bool playFile(const QString&, const QString&) override { return false; }
    void playClip(const QString& key, std::shared_ptr<const PcmClip> clip) override
    {
        std::lock_guard lock(mutex);
        clips.emplace_back(key, std::move(clip));
        played.notify_all();
    }
    void stop(const QString&) override
    {
        std::lock_guard lock(mutex);
        ++stops;
    }
    void beep() override {}

    bool waitForClips(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // The condition is checked before the first sleep, so a clip that came earlier is not
        // missed. After 20 seconds with too few clips the result is false.
        return played.wait_for(lock, std::chrono::seconds(20), [&] { return clips.size() >= count; });
    }
};

TEST(EspeakSynthesizer, ListsTheInstalledVoicesWithIdentifiersAndLanguages)
{
    auto output = std::make_shared<RecordingOutput>();
    EspeakSynthesizer synthesizer(output);
    ASSERT_TRUE(synthesizer.isAvailable());
    const auto voices = synthesizer.voices();
    const auto us
        = std::find_if(voices.begin(), voices.end(), [](const SpeechVoice& v) { return v.language == "en-us"; });
    ASSERT_NE(us, voices.end());
    EXPECT_FALSE(us->identifier.isEmpty());
    EXPECT_FALSE(us->name.isEmpty());
}

TEST(EspeakSynthesizer, SpeaksIntoTheOutputWithTheChosenVoiceOrTheDefault)
{
    auto output = std::make_shared<RecordingOutput>();
    EspeakSynthesizer synthesizer(output);
    ASSERT_TRUE(synthesizer.isAvailable());

    synthesizer.speak(QStringLiteral("done"), QString());
    ASSERT_TRUE(output->waitForClips(1));
    // Spoken only after the first clip has arrived, as a new text cuts off the one before. An
    // unknown voice must still produce a clip.
    synthesizer.speak(QStringLiteral("done"), QStringLiteral("no/such-voice"));
    ASSERT_TRUE(output->waitForClips(2));

    std::lock_guard lock(output->mutex);
    for (const auto& [key, clip] : output->clips) {
        EXPECT_EQ(key, QStringLiteral("speech"));
        EXPECT_EQ(clip->channels, 1);
        // A spoken word lasts a tenth of a second at least.
        EXPECT_GT(clip->samples.size(), static_cast<std::size_t>(clip->sampleRate / 10));
    }
    // Each new text first cut off the one before.
    EXPECT_EQ(output->stops, 2);
}

} // namespace
} // namespace pm
