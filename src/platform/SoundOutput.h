#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pm {

// Decoded sound: interleaved 16-bit samples.
struct PcmClip {
    int sampleRate = 22050;
    int channels = 1;
    std::vector<std::int16_t> samples;
};

// Where sounds are played. Each sound plays under a key; playing a key that
// still plays stops it first, so a sound starts over. Thread-safe.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // False when the file cannot be read as a sound (nothing plays then).
    // The file is read on every call, so a changed or deleted file shows.
    virtual bool playFile(const QString& key, const QString& path) = 0;
    virtual void playClip(const QString& key, std::shared_ptr<const PcmClip> clip) = 0;
    virtual void stop(const QString& key) = 0;
    // The short warning tone for a sound that is missing.
    virtual void beep() = 0;
};

// One installed voice of the speech synthesiser.
struct SpeechVoice {
    enum class Quality { standard, enhanced, premium };
    QString identifier; // what PhraseCompletion::spoken stores as voiceID
    QString name;
    QString language; // "en-us"
    Quality quality = Quality::standard;
    friend bool operator==(const SpeechVoice&, const SpeechVoice&) = default;
};

// Turns text into speech. speak() cuts off what is being spoken and returns
// at once; an empty identifier means the synthesiser's default voice.
class SpeechSynthesis {
public:
    virtual ~SpeechSynthesis() = default;
    virtual std::vector<SpeechVoice> voices() const = 0;
    virtual void speak(const QString& text, const QString& voiceIdentifier) = 0;
    virtual void stop() = 0;
};

} // namespace pm
