/*
 * Plays the sound or speech that marks a match, a failure or a completed action, and manages the
 * user's own sound files. Named sounds are looked up in a list of folders, custom ones in a single
 * folder after a check that the resolved file really lies in it, and spoken text goes to the
 * synthesiser in the best voice found. A sound that cannot be played becomes a beep. Importing
 * copies a file under a free name and returns that name, which customSoundPath() later turns back
 * into a path.
 */
#include "app/CompletionPlayer.h"

#include "base/AppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace pm {

namespace {

const QString speechKey = QStringLiteral("speech");

// Named sounds are words, never paths: a name from the phrase file cannot
// reach a file outside the sound folders.
bool isSoundName(const QString& name)
{
    // A letter or digit, then up to 63 more characters from a set without dots or slashes: "Glass
    // 2" passes, "../x" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9 _-]{0,63}$"));
    return pattern.match(name).hasMatch();
}

bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// "en_GB" becomes "en-gb", the form voiceFor() compares with.
QString languageOf(const QString& localeName) { return localeName.toLower().replace(QLatin1Char('_'), '-'); }

} // namespace

CompletionPlayer::CompletionPlayer(std::shared_ptr<SoundOutput> output, std::shared_ptr<SpeechSynthesis> synthesis,
    QStringList namedSoundFolders, QString soundsFolder)
    : m_output(std::move(output))
    , m_synthesis(std::move(synthesis))
    , m_namedFolders(std::move(namedSoundFolders))
    , m_soundsFolder(std::move(soundsFolder))
{
}

// Order is precedence, as findNamedSound() takes the first folder that has the file: the
// environment's folder can replace an installed sound.
QStringList CompletionPlayer::defaultNamedSoundFolders()
{
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("PARLOMATIC_SOUNDS_DIR");
    if (!fromEnvironment.isEmpty())
        folders << fromEnvironment;
    // applicationDirPath() needs an application object.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/parlomatic/sounds");
#ifdef PARLOMATIC_SOURCE_SOUNDS_DIR
    folders << QStringLiteral(PARLOMATIC_SOURCE_SOUNDS_DIR);
#endif
    return folders;
}

// A name that is not allowed and a file that is not there give the same empty result.
std::optional<QString> CompletionPlayer::findNamedSound(const QString& name) const
{
    if (!isSoundName(name))
        return std::nullopt;
    for (const QString& folder : m_namedFolders) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".wav"));
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    }
    return std::nullopt;
}

// Beeps both when there is no path and when the output reports that it could not play the file.
void CompletionPlayer::playNamed(const QString& name, const std::optional<QString>& path)
{
    if (!path || !m_output->playFile(name, *path))
        m_output->beep();
}

// The lookup is done once per name and its result kept, misses included: a file added later is not
// noticed by this player. Completion sounds are looked up each time instead.
void CompletionPlayer::playEventSound(const QString& name)
{
    auto found = m_eventSounds.find(name);
    if (found == m_eventSounds.end())
        found = m_eventSounds.insert(name, findNamedSound(name));
    playNamed(name, *found);
}

void CompletionPlayer::playCompletion(const PhraseCompletion& completion)
{
    if (const auto* system = completion.as<completions::SystemSound>()) {
        playNamed(system->name, findNamedSound(system->name));
    } else if (const auto* custom = completion.as<completions::CustomSound>()) {
        const auto path = customSoundPath(m_soundsFolder, custom->filename);
        if (!path)
            appLog::coordinator().info(
                QStringLiteral("Custom sound not in the sounds folder: %1"), {pub(custom->filename)});
        // A named sound cannot contain a colon, so the prefix keeps a custom file "Glass" distinct
        // from the named sound "Glass" in the output.
        if (!path || !m_output->playFile(QStringLiteral("custom:") + custom->filename, *path))
            m_output->beep();
    } else if (const auto* spoken = completion.as<completions::Spoken>()) {
        speak(spoken->text, spoken->voiceID);
    }
}

// Tries the requested identifier, then the full locale, the bare language and US English. For
// "pt_BR" that is "pt-br", "pt", "en-us". A requested voice that is no longer installed falls
// through to the locale; the result is empty when nothing fits or there is no synthesiser.
std::optional<SpeechVoice> CompletionPlayer::voiceFor(
    const std::optional<QString>& voiceID, const QString& localeName) const
{
    if (!m_synthesis)
        return std::nullopt;
    const std::vector<SpeechVoice> voices = m_synthesis->voices();
    auto find = [&](auto&& predicate) -> std::optional<SpeechVoice> {
        const auto it = std::find_if(voices.begin(), voices.end(), predicate);
        return it == voices.end() ? std::nullopt : std::optional<SpeechVoice>(*it);
    };
    if (voiceID && !voiceID->isEmpty()) {
        if (auto voice = find([&](const SpeechVoice& v) { return v.identifier == *voiceID; }))
            return voice;
    }
    // The voice lists a region only where it has several ("en-gb", "fr"):
    // "fr_FR" takes the plain "fr" voice.
    const QString language = languageOf(localeName);
    for (const QString& wanted : {language, language.section(QLatin1Char('-'), 0, 0), QStringLiteral("en-us")}) {
        if (auto voice = find([&](const SpeechVoice& v) { return v.language.toLower() == wanted; }))
            return voice;
    }
    return std::nullopt;
}

// Blank text is silent, but text that cannot be spoken for want of a synthesiser beeps. When no
// voice fits, an empty identifier is passed.
void CompletionPlayer::speak(const QString& text, const std::optional<QString>& voiceID)
{
    if (text.trimmed().isEmpty())
        return;
    if (!m_synthesis) {
        m_output->beep();
        return;
    }
    const auto voice = voiceFor(voiceID, QLocale::system().name());
    // The synthesiser cuts off what it is saying.
    m_synthesis->speak(text, voice ? voice->identifier : QString());
}

// Turns a stored file name into a path, or nothing. The name must be a single path component; ".."
// is refused anywhere in it, even in "a..b.wav", which is why plainSoundName() collapses repeated
// dots on import.
std::optional<QString> customSoundPath(const QString& soundsFolder, const QString& filename)
{
    if (filename.isEmpty() || filename == QLatin1String(".") || filename == QLatin1String("..")
        || filename.contains(QLatin1Char('/')) || filename.contains(QLatin1Char('\\'))
        || filename.contains(QLatin1String("..")) || hasControlCharacters(filename))
        return std::nullopt;
    // Resolved as well, so that a sounds folder which is itself a link compares equal below. The
    // result is empty when the folder does not exist.
    const QString folder = QFileInfo(soundsFolder).canonicalFilePath();
    if (folder.isEmpty())
        return std::nullopt;
    // A link inside the folder may still point elsewhere: the resolved file
    // must lie in the resolved folder.
    const QString resolved = QFileInfo(QDir(folder).filePath(filename)).canonicalFilePath();
    // With the folder /s, a link /s/a.wav to /tmp/a.wav resolves to a file in /tmp and is refused;
    // a link to another file directly in /s is accepted.
    if (resolved.isEmpty() || QFileInfo(resolved).absolutePath() != folder || !QFileInfo(resolved).isFile())
        return std::nullopt;
    return resolved;
}

// Makes a name that customSoundPath() accepts: "a/b..wav" becomes "a_b.wav". Control characters
// turn into underscores too.
QString plainSoundName(const QString& fileName)
{
    QString name;
    name.reserve(fileName.size());
    for (QChar c : fileName) {
        const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
        // A second dot in a row would read as ".." to the player.
        if (c == QLatin1Char('.') && name.endsWith(QLatin1Char('.')))
            continue;
        name += separator || c.category() == QChar::Other_Control ? QChar(u'_') : c;
    }
    // "..." has shrunk to "." by now, which names a folder, so it gets the stand-by name.
    if (name.isEmpty() || name == QLatin1String("."))
        return QStringLiteral("sound");
    return name;
}

// Returns the name given to the copy, not its path. The source is opened before the folder is
// made, so an unreadable source creates nothing.
std::optional<QString> importCustomSound(const QString& sourcePath, const QString& soundsFolder)
{
    QFile source(sourcePath);
    if (!QFileInfo(sourcePath).isFile() || !source.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (!QDir().mkpath(soundsFolder))
        return std::nullopt;
    const QString fileName = plainSoundName(QFileInfo(sourcePath).fileName());
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "Beep" has no extension; ".hidden" is all base name.
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    // For "Beep.wav" the names run "Beep.wav", "Beep (1).wav", "Beep (2).wav"; the number goes
    // before the extension so that it is kept.
    auto candidate = [&](int n) {
        const QString stem = n == 0 ? base : QStringLiteral("%1 (%2)").arg(base, QString::number(n));
        return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
    };
    const QDir folder(soundsFolder);
    for (int n = 0; n < 10000; ++n) {
        const QString name = candidate(n);
        const QString path = folder.filePath(name);
        // Created anew or not at all: an existing file, or a link (dangling
        // ones too) that would carry the copy out of the folder, takes the
        // next number.
        QFile target(path);
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // exists() follows links and is false for a dangling one, hence the second test. Any
            // other failure, such as a folder that cannot be written, would meet the next number
            // too, so the import ends.
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;
            return std::nullopt;
        }
        bool copied = true;
        while (copied && !source.atEnd()) {
            // An empty chunk before the end means the read failed; without that test the loop
            // would not end. A 150 KiB file takes three rounds: 64, 64 and 22 KiB.
            const QByteArray chunk = source.read(64 * 1024);
            copied = !chunk.isEmpty() && target.write(chunk) == chunk.size();
        }
        // Writes are buffered, so a full disk may show only at the flush.
        copied = copied && target.flush() && source.error() == QFileDevice::NoError;
        target.close();
        if (!copied) {
            // A partial copy must not stay behind under a name that looks like a complete sound.
            target.remove();
            return std::nullopt;
        }
        return name;
    }
    return std::nullopt;
}

// Best quality comes first, then names in order; the stable sort leaves voices equal in both as
// the synthesiser listed them.
std::vector<SpeechVoice> englishVoices(const SpeechSynthesis& synthesis)
{
    std::vector<SpeechVoice> voices;
    for (const SpeechVoice& voice : synthesis.voices())
        if (voice.language.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
            voices.push_back(voice);
    auto rank = [](SpeechVoice::Quality q) {
        switch (q) {
        case SpeechVoice::Quality::premium:
            return 0;
        case SpeechVoice::Quality::enhanced:
            return 1;
        case SpeechVoice::Quality::standard:
            return 2;
        }
        // A value outside the enumerators ranks as standard.
        return 2;
    };
    std::stable_sort(voices.begin(), voices.end(), [&](const SpeechVoice& a, const SpeechVoice& b) {
        if (rank(a.quality) != rank(b.quality))
            return rank(a.quality) < rank(b.quality);
        return a.name < b.name; // plain character order
    });
    return voices;
}

// Standard quality adds no suffix. The Siri mark is independent of quality, so a label can carry
// both, as in "Ava · Premium · Siri".
QString voiceLabel(const SpeechVoice& voice)
{
    QString label = voice.name;
    if (voice.quality == SpeechVoice::Quality::enhanced)
        label += QStringLiteral(" · Enhanced");
    else if (voice.quality == SpeechVoice::Quality::premium)
        label += QStringLiteral(" · Premium");
    if (voice.identifier.toLower().contains(QLatin1String("siri")))
        label += QStringLiteral(" · Siri");
    return label;
}

} // namespace pm
