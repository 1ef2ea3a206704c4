#pragma once

#include "app/SoundPlaying.h"
#include "platform/SoundOutput.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace pm {

// Plays the event sounds and the phrases' completion signals: named sounds
// from the folders the project's sounds are installed in, custom sounds from
// the user's sounds folder, spoken text through the synthesiser. Anything
// that cannot be played gives the beep. Main thread.
class CompletionPlayer final : public SoundPlaying {
public:
    // `namedSoundFolders` are searched in order for "<Name>.wav".
    // `synthesis` may be null (spoken signals then beep).
    CompletionPlayer(std::shared_ptr<SoundOutput> output, std::shared_ptr<SpeechSynthesis> synthesis,
        QStringList namedSoundFolders, QString soundsFolder);

    // Where the program finds its named sounds: $PARLOMATIC_SOUNDS_DIR, the
    // installed share folder beside the executable, then the source tree.
    static QStringList defaultNamedSoundFolders();

    void playEventSound(const QString& name) override;
    void playCompletion(const PhraseCompletion& completion) override;

    // The file of a named sound now, if one is installed.
    std::optional<QString> findNamedSound(const QString& name) const;
    // The voice a spoken signal uses: the one asked for when installed, else
    // the current locale's, else US English; none: the default voice.
    std::optional<SpeechVoice> voiceFor(const std::optional<QString>& voiceID, const QString& localeName) const;

private:
    void playNamed(const QString& name, const std::optional<QString>& path);
    void speak(const QString& text, const std::optional<QString>& voiceID);

    std::shared_ptr<SoundOutput> m_output;
    std::shared_ptr<SpeechSynthesis> m_synthesis;
    QStringList m_namedFolders;
    QString m_soundsFolder;
    // Event sounds are looked up once; a missing one stays missing.
    QHash<QString, std::optional<QString>> m_eventSounds;
};

// The file a custom sound's name stands for: only a file directly inside
// the sounds folder. A name with a path separator, "." or "..", control
// characters, or one that resolves (through links) outside the folder gives
// none, as does a file that does not exist.
std::optional<QString> customSoundPath(const QString& soundsFolder, const QString& filename);

// The name a chosen file is kept under: its own file name, made plain so the
// player takes it (no separators, control characters or "..": each becomes
// "_", a run of dots one dot); "sound" when nothing is left.
QString plainSoundName(const QString& fileName);
// Copies a chosen file into the sounds folder under a free name
// ("Chime.aiff", then "Chime (1).aiff", ...) and returns that name; none when
// the folder cannot be made or the copy fails. The copy is always a new file
// directly in the folder; the source is left as it was.
std::optional<QString> importCustomSound(const QString& sourcePath, const QString& soundsFolder);

// The installed English voices, best quality first, then by name.
std::vector<SpeechVoice> englishVoices(const SpeechSynthesis& synthesis);
// "Name", "Name · Enhanced", "Name · Premium", with " · Siri" for such voices.
QString voiceLabel(const SpeechVoice& voice);

} // namespace pm
