/*
 * Runs the recogniser and Whisper's decision step on the model installed on this machine, skipping
 * where there is none. The tests go from the loader outwards: first broken copies of the model
 * folder and the state the recogniser reports for them, then the decider alone with a long phrase
 * list, then a recording sent through a recogniser session into the matcher. The recogniser's
 * state is waited for before it is compared, and the last test runs the Qt event loop until the
 * callbacks it needs have come. Each test has its own temporary folder and preferences.
 */
#include "WhisperTestParts.h"
#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "matcher/DefaultMatcher.h"
#include "platform/AudioInput.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "platform/linux/whisper/WhisperDecider.h"
#include "speech/CustomLanguageModel.h"
#include "speech/TriggerSet.h"
#include "support/FakePhraseStore.h"
#include "support/QtTestApp.h"
#include "support/TestRecordings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pm;
using pm::test::floats;
using pm::test::haveWhisper;
using pm::test::recording;

namespace {

const Pref<bool>& consentKey = pm::test::whisperConsentKey;
const Pref<int>& holdOffKey = pm::test::whisperHoldOffKey;
QCoreApplication& app() { return pm::test::whisperApp(); }

// Skipping in SetUp keeps the test body from running, so the bodies can take an installed model
// for granted.
struct Fixture : ::testing::Test {
    void SetUp() override
    {
        app();
        if (!haveWhisper())
            GTEST_SKIP() << "no Whisper model (scripts/install-whisper-model)";
    }
    // Declared before prefs, whose file path comes from it; it is also destroyed after prefs, so
    // the folder outlasts its user.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
};

// A folder like the installed one, its files linked to the real ones but
// for `damaged`, written with `content` (none: the file is left out).
QString modelFolderWith(const QTemporaryDir& dir, const QString& damaged, const QByteArray& content, bool leaveOut)
{
    const QDir real(whisper::ModelFiles::find().folder);
    // One test makes several folders in the same `dir`; the counter gives each a name of its own
    // (whisper-1, whisper-2), or the links of the second would meet those of the first.
    static int made = 0;
    const QString folder = dir.filePath(QStringLiteral("whisper-%1").arg(++made));
    QDir().mkpath(folder);
    // `damaged` must be a name the real folder holds. Any other name is never met here, and the
    // result would be a whole folder.
    for (const QString& name : real.entryList(QDir::Files)) {
        if (name == damaged) {
            if (!leaveOut) {
                // Written as a new file and never through a link, which would overwrite the
                // installed model itself.
                QFile f(folder + "/" + name);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(content);
            }
        } else {
            EXPECT_TRUE(QFile::link(real.filePath(name), folder + "/" + name));
        }
    }
    return folder;
}

using WhisperFiles = Fixture;
// Whisper's files missing or damaged: the model does not load and says why,
// and the recogniser listens with PocketSphinx alone, its state saying so.
TEST_F(WhisperFiles, MissingOrDamagedFilesLeavePocketSphinxAlone)
{
    // The name comes from the installed folder, so that modelFolderWith finds the very file to
    // replace.
    const QString runtime = QFileInfo(whisper::ModelFiles::find().runtime()).fileName();
    struct Row {
        const char* name;
        QString folder;
        const char* reason;
    };
    // Each reason is a fragment, looked for both in the loader's error and in the recogniser's
    // state, so the state has to pass the loader's words on.
    const Row rows[] = {
        {"no folder", dir.filePath("nowhere"), "model.bin is missing"},
        {"no model", modelFolderWith(dir, "model.bin", {}, true), "model.bin is missing"},
        {"a cut model", modelFolderWith(dir, "model.bin", QByteArray(4096, '\x01'), false),
            "cannot load the Whisper model"},
        {"a damaged tokenizer", modelFolderWith(dir, "tokenizer.json", "{\"model\": {}}", false),
            "holds no vocabulary"},
        {"a damaged runtime", modelFolderWith(dir, runtime, "not a library", false), "cannot load"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QString error;
        EXPECT_FALSE(whisper::WhisperModel::load({r.folder}, &error));
        EXPECT_TRUE(error.contains(r.reason)) << error.toStdString();

        SphinxRecognizer recognizer(
            prefs, consentKey, {}, SystemClock::instance(), WhisperDecision{{r.folder}, numberWords});
        const QString state = recognizer.waitForEngineState();
        EXPECT_TRUE(state.startsWith("PocketSphinx alone: Whisper is unusable")) << state.toStdString();
        EXPECT_TRUE(state.contains(r.reason)) << state.toStdString();
        // Losing Whisper must not cost recognition as a whole.
        EXPECT_TRUE(recognizer.isAvailable());
    }
    // The two states without a fault: a whole folder gives both engines, and no WhisperDecision at
    // all gives PocketSphinx alone with no complaint after it.
    SphinxRecognizer whole(
        prefs, consentKey, {}, SystemClock::instance(), WhisperDecision{whisper::ModelFiles::find(), numberWords});
    EXPECT_EQ(whole.waitForEngineState(), "PocketSphinx proposes, Whisper tiny.en decides");
    SphinxRecognizer alone(prefs, consentKey);
    EXPECT_EQ(alone.waitForEngineState(), "PocketSphinx alone");
}

// With more phrases than Whisper's prompt holds, a decision's prompt holds
// the proposed trigger and the phrases that share its words; Whisper hears
// the trigger with it, and a recording of something else is no trigger.
TEST_F(WhisperFiles, ALongPhraseListPromptsWithTheProposalAndItsNeighbours)
{
    QString error;
    auto model = whisper::WhisperModel::load(whisper::ModelFiles::find(), &error);
    ASSERT_TRUE(model) << error.toStdString();
    model->setNumberSpeller(numberWords);
    // The decider takes ownership of the model on the next line; this pointer stays valid only as
    // long as the decider lives.
    whisper::WhisperModel* heard = model.get();
    whisper::Decider decider(std::move(model));
    QStringList phrases;
    // Two letters keep the 80 phrases distinct: 0 gives "aa", 27 gives "bb" and 79 gives "bd".
    // They take the indexes 0 to 79, which puts "ten of clubs" at 80.
    for (int i = 0; i < 80; ++i)
        phrases << QStringLiteral("launch program %1%2").arg(QChar('a' + i % 26), QChar('a' + i / 26));
    phrases << "ten of clubs"
            << "seven of clubs"
            << "four queen of clubs";
    decider.setTriggers(spokenTriggers(phrases));

    const QList<int> proposed = decider.proposals("so ten of clubs");
    // Proposals are indexes into the phrase list. "seven of clubs" shares two words with what was
    // heard but is not proposed.
    ASSERT_EQ(proposed, QList<int>{80});
    const QString prompt = decider.promptFor(proposed);
    EXPECT_TRUE(prompt.startsWith("Ten of clubs. ")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("Seven of clubs.") && prompt.contains("Four queen of clubs."));
    // The filler phrases share no word with the proposal, so they are the ones to be dropped.
    EXPECT_FALSE(prompt.contains("Launch program"));
    EXPECT_LE(heard->promptLength(prompt), whisper::WhisperModel::promptCapacity);

    EXPECT_TRUE(decider.confirms(floats(recording("cards/001.wav", 1)), proposed, &error)) << error.toStdString();
    EXPECT_FALSE(decider.confirms(floats(recording("goforward.raw", 0)), proposed, &error));
    // An empty error tells a refusal from a failure: Whisper did listen and heard something else.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// Gives up after the limit without saying so, which is why callers check their condition again
// afterwards.
void waitFor(const std::function<bool()>& done) { pm::test::spinUntil(done, 30000); }

using WhisperDecides = Fixture;
// The proposal reaches the matcher before Whisper's decision: the display
// shows the trigger being matched, then the final fires it.
TEST_F(WhisperDecides, AProposalShowsAsMatchingBeforeTheDecisionFires)
{
    SphinxRecognizer recognizer(
        prefs, consentKey, {}, SystemClock::instance(), WhisperDecision{whisper::ModelFiles::find(), numberWords});
    ASSERT_EQ(recognizer.waitForEngineState(), "PocketSphinx proposes, Whisper tiny.en decides");
    CustomLanguageModel lm(recognizer, dir.filePath("lm/triggers.bin"));
    bool built = false;
    // Set before refresh, so that the end of the build cannot be missed. A build that installs
    // nothing leaves `built` false, and the assertion on lm.config() follows once the wait runs
    // out.
    lm.onBuildFinished = [&](bool installed) { built = installed; };
    lm.refresh({"ten of clubs"});
    waitFor([&] { return built; });
    ASSERT_TRUE(lm.config());

    // The matcher, its match clock, the stored phrase and the ingested results all take their time
    // from this one clock.
    ManualClock clock;
    SystemMatchClock matchClock(clock);
    prefs.registerDefault(holdOffKey.name(), holdOffKey.defaultValue());
    FakePhraseStore store(
        {Phrase::make(QUuid::createUuid(), "ten of clubs", Action::toggleMute(), true, 0, 0, clock.wallNow())});
    DefaultMatcher matcher(store, matchClock, clock, prefs, holdOffKey);
    QStringList seen; // what the matcher showed and did, in order
    // Both consumers append to the same list, which is what makes the order of showing and firing
    // visible. The phrase is read only from an event that starts a match.
    matcher.pendingEvents().setConsumer(&app(), [&](PendingMatchEvent e) {
        seen << (e.isStarted() ? QString("matching " + e.phrase->trigger) : QString("cleared"));
    });
    matcher.events().setConsumer(&app(), [&](MatchEvent e) { seen << "fired " + e.phrase.trigger; });

    RecognitionRequest request;
    request.customModel = lm.config();
    bool ended = false;
    auto session = recognizer.startSession(request, &app(), [&](const RecognitionUpdate& u) {
        // A failed assertion leaves only this callback; the test itself goes on to its wait.
        ASSERT_TRUE(u.result);
        matcher.ingest({u.result->text, u.result->isFinal, clock.wallNow(), u.result->mayTrigger, u.result->proposal});
        ended = ended || u.result->isFinal;
    });
    ASSERT_TRUE(session.ok());
    const auto samples = recording("cards/001.wav", 1);
    const std::size_t block = AudioInput::blockFrames;
    // The last block is cut to the samples that remain. Nothing here ends the session, so the
    // final result has to come from the audio alone.
    for (std::size_t at = 0; at < samples.size(); at += block)
        session.value()->append({samples.data() + at, std::min(block, samples.size() - at)});
    // The final result alone is not enough to wait for, as the matcher reports the firing through
    // a consumer of its own.
    waitFor([&] { return ended && seen.contains("fired ten of clubs"); });
    // Guards the call of front() below, which needs a list that is not empty.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.front(), "matching ten of clubs");
    EXPECT_TRUE(seen.contains("fired ten of clubs")) << seen.join(", ").toStdString();
}

} // namespace
