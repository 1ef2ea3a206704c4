/*
 * Checks how event and completion sounds are found and played, how a spoken signal picks its
 * voice, and how a chosen sound file is imported. The fixture lays out a temporary folder with
 * named sounds, custom sounds and one file outside both, and hands the player fakes that record
 * calls as text. Tests compare those records or look at what landed on disk. File names are
 * checked from both sides: customSoundPath() must refuse unsuitable ones, and the name an import
 * gives must be one it accepts.
 */
#include "app/CompletionPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace pm {
namespace {

struct FakeOutput final : SoundOutput {
    std::vector<std::string> calls;
    bool playFile(const QString& key, const QString& path) override
    {
        // Only files with content count as sounds here.
        const bool readable = QFileInfo(path).size() > 0;
        // Only the last part of the path is logged, which keeps the temporary folder's changing
        // name out of the expected text, as in "play Pop Pop.wav".
        calls.push_back("play " + key.toStdString() + " " + QFileInfo(path).fileName().toStdString()
            + (readable ? "" : " (unreadable)"));
        // False tells the player that nothing was heard, and it then beeps.
        return readable;
    }
    void playClip(const QString& key, std::shared_ptr<const PcmClip>) override
    {
        calls.push_back("clip " + key.toStdString());
    }
    void stop(const QString& key) override { calls.push_back("stop " + key.toStdString()); }
    void beep() override { calls.push_back("beep"); }
};

struct FakeSynthesis final : SpeechSynthesis {
    std::vector<SpeechVoice> installed;
    std::vector<std::string> spoken;
    std::vector<SpeechVoice> voices() const override { return installed; }
    void speak(const QString& text, const QString& voice) override
    {
        // The text is recorded untrimmed, so its own spaces stay visible: " done " with the voice
        // roa/fr gives " done  @roa/fr", with two spaces before the sign.
        spoken.push_back(text.toStdString() + " @" + voice.toStdString());
    }
    void stop() override {}
};

// Creates or overwrites a file. The default content is not empty, so FakeOutput counts it as
// playable. A failed open marks the test as failed but returns only from this helper, not from the
// test that called it.
void write(const QString& path, const QByteArray& bytes = "RIFF")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class Player : public ::testing::Test {
protected:
    Player()
    {
        QDir(root.path()).mkpath(QStringLiteral("named"));
        QDir(root.path()).mkpath(QStringLiteral("sounds"));
        write(named(QStringLiteral("Pop.wav")));
        write(named(QStringLiteral("Glass.wav")));
        write(sounds(QStringLiteral("done.wav")));
        // Lies beside the two sound folders, so a name that climbs out with "../" or follows a
        // link would reach a real file. A refusal is then due to the name and not to a missing
        // file.
        write(root.filePath(QStringLiteral("secret.wav")));
        // The order matters: the voice test erases the second entry to take the en-us voice away.
        synthesis->installed = {{QStringLiteral("gmw/en-GB"), QStringLiteral("English (GB)"), QStringLiteral("en-gb")},
            {QStringLiteral("gmw/en-US"), QStringLiteral("English (America)"), QStringLiteral("en-us")},
            {QStringLiteral("roa/fr"), QStringLiteral("French"), QStringLiteral("fr")}};
    }
    QString named(const QString& f) const { return root.filePath(QStringLiteral("named/") + f); }
    QString sounds(const QString& f = {}) const { return root.filePath(QStringLiteral("sounds/") + f); }
    // The player shares both fakes with the fixture, so a test can read the records and change the
    // installed voices after the player is built.
    CompletionPlayer make() { return CompletionPlayer(output, synthesis, {root.filePath("named")}, sounds()); }

    QTemporaryDir root;
    std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
    std::shared_ptr<FakeSynthesis> synthesis = std::make_shared<FakeSynthesis>();
};

TEST_F(Player, NamedSoundsPlayAndMissingOnesBeep)
{
    CompletionPlayer player = make();
    player.playEventSound(QStringLiteral("Pop"));
    player.playEventSound(QStringLiteral("Funk")); // not installed
    player.playCompletion(PhraseCompletion::systemSound(QStringLiteral("Glass")));
    // The file ../secret.wav does exist as seen from the named folder, so the beep shows that the
    // name was refused.
    player.playCompletion(PhraseCompletion::systemSound(QStringLiteral("../secret")));
    EXPECT_THAT(output->calls, ElementsAre("play Pop Pop.wav", "beep", "play Glass Glass.wav", "beep"));
}

TEST_F(Player, EventSoundsAreLookedUpOnceAndCompletionsEveryTime)
{
    CompletionPlayer player = make();
    player.playEventSound(QStringLiteral("Funk"));
    player.playCompletion(PhraseCompletion::systemSound(QStringLiteral("Funk")));
    // The file appears after both lookups have missed. The event sound keeps its remembered miss
    // and beeps again, the third beep, while the completion looks afresh and plays the new file.
    write(named(QStringLiteral("Funk.wav")));
    player.playEventSound(QStringLiteral("Funk"));
    player.playCompletion(PhraseCompletion::systemSound(QStringLiteral("Funk")));
    EXPECT_THAT(output->calls, ElementsAre("beep", "beep", "beep", "play Funk Funk.wav"));
}

TEST_F(Player, CustomSoundsComeOnlyFromTheSoundsFolder)
{
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("secret.wav")), sounds(QStringLiteral("link.wav"))));
    struct Case {
        const char* filename;
        bool plays;
    };
    // Most refused names either lead out of the folder or hold a separator. The last one differs
    // from the playable done.wav only by its trailing newline and must still be refused.
    const Case cases[] = {
        {"done.wav", true},
        {"../secret.wav", false},
        {"..", false},
        {".", false},
        {"", false},
        {"sub/done.wav", false},
        {"/etc/passwd", false},
        {"..\\secret.wav", false},
        {"link.wav", false}, // inside by name, outside once resolved
        {"missing.wav", false},
        {"done.wav\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        const QString name = QString::fromUtf8(c.filename);
        EXPECT_EQ(customSoundPath(sounds(), name).has_value(), c.plays);
        output->calls.clear();
        // The same name goes through the player too, so a refusal is also checked by its result: a
        // single beep and no attempt to play.
        make().playCompletion(PhraseCompletion::customSound(name));
        if (c.plays)
            EXPECT_THAT(output->calls, ElementsAre("play custom:done.wav done.wav"));
        else
            EXPECT_THAT(output->calls, ElementsAre("beep"));
    }
}

TEST_F(Player, ADeletedOrUnreadableCustomSoundBeeps)
{
    // An empty file exists, so the player tries it, gets false and beeps: two entries. The deleted
    // file below is not found at all, so it adds a beep without a play entry.
    write(sounds(QStringLiteral("empty.wav")), {});
    CompletionPlayer player = make();
    player.playCompletion(PhraseCompletion::customSound(QStringLiteral("empty.wav")));
    QFile::remove(sounds(QStringLiteral("done.wav")));
    player.playCompletion(PhraseCompletion::customSound(QStringLiteral("done.wav")));
    EXPECT_THAT(output->calls, ElementsAre("play custom:empty.wav empty.wav (unreadable)", "beep", "beep"));
}

TEST_F(Player, SpokenSignalsPickTheirVoiceWithFallbacks)
{
    CompletionPlayer player = make();
    // An installed identifier wins over the locale: the French voice is chosen although the locale
    // is British.
    EXPECT_EQ(player.voiceFor(QStringLiteral("roa/fr"), QStringLiteral("en_GB"))->identifier, QStringLiteral("roa/fr"));
    // An identifier that is not installed falls back to the locale, where en_GB matches en-gb
    // despite the underscore and the capitals.
    EXPECT_EQ(
        player.voiceFor(QStringLiteral("gone"), QStringLiteral("en_GB"))->identifier, QStringLiteral("gmw/en-GB"));
    // No German voice is installed, so the choice is the en-us voice and not en-gb, which comes
    // first in the list.
    EXPECT_EQ(player.voiceFor(std::nullopt, QStringLiteral("de_DE"))->identifier, QStringLiteral("gmw/en-US"));
    // No voice has the region CA, so the language alone decides.
    EXPECT_EQ(player.voiceFor(std::nullopt, QStringLiteral("fr_CA"))->identifier, QStringLiteral("roa/fr"));
    // With en-us gone, the German locale gets no voice although en-gb is still installed: the last
    // fallback is not just any English voice.
    synthesis->installed.erase(synthesis->installed.begin() + 1);
    EXPECT_FALSE(player.voiceFor(std::nullopt, QStringLiteral("de_DE")));

    // Blank text is neither spoken nor replaced by a beep, as the two checks below show.
    player.playCompletion(PhraseCompletion::spoken(QStringLiteral(" \n\t ")));
    player.playCompletion(PhraseCompletion::spoken(QStringLiteral(" done "), QStringLiteral("roa/fr")));
    EXPECT_THAT(synthesis->spoken, ElementsAre(" done  @roa/fr"));
    EXPECT_TRUE(output->calls.empty());
}

TEST_F(Player, ImportKeepsTheNameOrNumbersItAndLeavesTheSource)
{
    write(root.filePath(QStringLiteral("Chime.aiff")));
    write(root.filePath(QStringLiteral("Beep")));
    write(sounds(QStringLiteral("Chime.aiff")));
    // With the plain name and number 1 both taken, the import must go on to 2. The number goes
    // before the suffix, or at the end for a name without one, such as Beep.
    write(sounds(QStringLiteral("Chime (1).aiff")));
    write(sounds(QStringLiteral("Beep")));
    EXPECT_EQ(
        importCustomSound(root.filePath(QStringLiteral("Chime.aiff")), sounds()), QStringLiteral("Chime (2).aiff"));
    EXPECT_EQ(importCustomSound(root.filePath(QStringLiteral("Beep")), sounds()), QStringLiteral("Beep (1)"));
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("Chime.aiff"))));
    // A name that reads like a placeholder keeps it when numbered.
    write(root.filePath(QStringLiteral("a%2b.wav")));
    write(sounds(QStringLiteral("a%2b.wav")));
    EXPECT_EQ(importCustomSound(root.filePath(QStringLiteral("a%2b.wav")), sounds()), QStringLiteral("a%2b (1).wav"));
    // A new folder is made; a missing source gives no name.
    const QString fresh = root.filePath(QStringLiteral("new/sounds"));
    // Neither level of this folder exists yet. Beep is free there, so it keeps its name without a
    // number.
    EXPECT_EQ(importCustomSound(root.filePath(QStringLiteral("Beep")), fresh), QStringLiteral("Beep"));
    EXPECT_FALSE(importCustomSound(root.filePath(QStringLiteral("none.wav")), fresh));
}

TEST_F(Player, ImportedNamesArePlainFileNamesThePlayerTakes)
{
    struct Case {
        const char* source; // the chosen file's name
        const char* stored;
    };
    // Backslashes and control characters become underscores, a double dot becomes a single one,
    // and a name of dots alone becomes "sound". Accented letters and symbols are kept.
    const Case cases[] = {
        {"chime.wav", "chime.wav"},
        {"back\\slash.wav", "back_slash.wav"},
        {"two..dots.wav", "two.dots.wav"},
        {"...", "sound"},
        {"line\nbreak.wav", "line_break.wav"},
        {"tab\there", "tab_here"},
        {"\x7f.wav", "_.wav"},
        {"caf\xc3\xa9 \xe2\x99\xaa.mp3", "caf\xc3\xa9 \xe2\x99\xaa.mp3"},
    };
    QDir(root.path()).mkpath(QStringLiteral("chosen"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString source = root.filePath(QStringLiteral("chosen/") + QString::fromUtf8(c.source));
        write(source, "RIFF-data");
        const auto name = importCustomSound(source, sounds());
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, QString::fromUtf8(c.stored));
        // The sounds folder holds none of these names, so the import must give the cleaned name
        // itself, with no number added.
        EXPECT_EQ(*name, plainSoundName(QString::fromUtf8(c.source)));
        const auto path = customSoundPath(sounds(), *name);
        ASSERT_TRUE(path.has_value()) << "the player takes what was imported";
        QFile copy(*path);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), "RIFF-data");
        // Clears the copy, so no later case can be numbered because of an earlier one.
        QFile::remove(*path);
    }
}

TEST_F(Player, ImportNeverWritesThroughALinkInTheSoundsFolder)
{
    const QString outside = root.filePath(QStringLiteral("outside.wav"));
    // QFileInfo::exists() follows links and reports a dangling one as absent. An import that
    // relied on it alone would take this name as free and could create outside.wav through the
    // link.
    ASSERT_TRUE(QFile::link(outside, sounds(QStringLiteral("trap.wav")))); // dangling
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("secret.wav")), sounds(QStringLiteral("trap (1).wav"))));
    write(root.filePath(QStringLiteral("trap.wav")), "mine");
    EXPECT_EQ(importCustomSound(root.filePath(QStringLiteral("trap.wav")), sounds()), QStringLiteral("trap (2).wav"));
    EXPECT_FALSE(QFileInfo::exists(outside));
    QFile secret(root.filePath(QStringLiteral("secret.wav")));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    // Still the fixture's bytes and not "mine", so the second link was not written through either.
    EXPECT_EQ(secret.readAll(), "RIFF");
    // A folder is no sound file.
    EXPECT_FALSE(importCustomSound(root.filePath(QStringLiteral("sounds")), sounds()));
}

TEST_F(Player, VoicesListEnglishOnlyBestFirstThenByName)
{
    using Q = SpeechVoice::Quality;
    // Xavier is dropped as French despite the premium quality. Ava comes before Zoe by name
    // although Zoe is listed first, and Fred and Nicky follow with the lowest quality.
    synthesis->installed = {{"z", "Zoe", "en-us", Q::enhanced}, {"f", "Fred", "en-us", Q::standard},
        {"a", "Ava", "en-us", Q::enhanced}, {"p", "Pia", "en-au", Q::premium}, {"x", "Xavier", "fr", Q::premium},
        {"com.apple.siri.1", "Nicky", "en-us", Q::standard}};
    std::vector<std::string> labels;
    for (const SpeechVoice& v : englishVoices(*synthesis))
        labels.push_back(voiceLabel(v).toStdString());
    EXPECT_THAT(labels, ElementsAre("Pia · Premium", "Ava · Enhanced", "Zoe · Enhanced", "Fred", "Nicky · Siri"));
}

} // namespace
} // namespace pm
