#include "base/Logger.h"
#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "matcher/DefaultMatcher.h"
#include "platform/AudioInput.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "speech/CustomLanguageModel.h"
#include "speech/Fakes.h"
#include "speech/TriggerSet.h"
#include "support/FakePhraseStore.h"
#include "support/FileSizeLimit.h"
#include "support/TestRecordings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace pm;

namespace {

// The keys these tests hand to the recogniser and the matcher, with the program's defaults.
const Pref<bool> consentKey{"speechConsent", false, WhenAbsent::meansFalse};
const Pref<int> holdOffKey{"holdOffMs", 250};

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "speech_recognizer_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done` holds or a generous limit passes.
void waitFor(const std::function<bool()>& done, int limitMs = 30000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

using pm::test::recording;

struct Fixture : ::testing::Test {
    void SetUp() override
    {
        app();
        LogStore::setFilePath(QString());
        LogStore::setStderrEnabled(false);
    }
    QTemporaryDir dir;
    Preferences prefs{dir.filePath("prefs.json")};
};

using Authorization = Fixture;
TEST_F(Authorization, GrantedOnlyWithStoredConsentAndWorkingModel)
{
    SphinxRecognizer working(prefs, consentKey);
    EXPECT_EQ(working.authorization(), SpeechAuthorization::notDetermined);
    working.setConsent(false);
    EXPECT_EQ(working.authorization(), SpeechAuthorization::denied);
    working.setConsent(true);
    EXPECT_EQ(working.authorization(), SpeechAuthorization::authorized);

    sphinx::DecoderSetup missing;
    missing.acousticModel = dir.filePath("no-model");
    SphinxRecognizer broken(prefs, consentKey, missing);
    EXPECT_FALSE(broken.isAvailable());
    EXPECT_EQ(broken.authorization(), SpeechAuthorization::restricted);
    EXPECT_FALSE(broken.startSession({}, &app(), [](const RecognitionUpdate&) {}).ok());
}

// Feeds a recording in short buffers from another thread, as capture does,
// and collects what the session reports on the main thread.
std::vector<RecognitionResult> recognise(
    SpeechRecognizer& recognizer, const RecognitionRequest& request, const QString& file, int leadSeconds = 2)
{
    std::vector<RecognitionResult> results;
    bool ended = false;
    auto session = recognizer.startSession(request, &app(), [&](const RecognitionUpdate& u) {
        EXPECT_FALSE(u.error) << u.error->toStdString();
        if (u.result)
            results.push_back(*u.result);
        ended = ended || u.error || (u.result && u.result->isFinal);
    });
    EXPECT_TRUE(session.ok());
    const auto samples = recording(file, leadSeconds);
    std::thread capture([&] {
        const std::size_t block = AudioInput::blockFrames;
        for (std::size_t at = 0; at < samples.size(); at += block)
            session.value()->append({samples.data() + at, std::min(block, samples.size() - at)});
    });
    capture.join();
    waitFor([&] { return ended; });
    if (!ended) {
        session.value()->endAudio();
        waitFor([&] { return ended; });
    }
    return results;
}

// The triggers' model for `triggers`, built and prepared as the engine does.
std::shared_ptr<const CustomModelConfig> triggerModel(
    SpeechRecognizer& recognizer, const QString& file, const QStringList& triggers)
{
    CustomLanguageModel model(recognizer, file);
    bool built = false;
    model.onBuildFinished = [&](bool installed) { built = installed; };
    model.refresh(triggers);
    waitFor([&] { return built; });
    return model.config();
}

// Every test on the real model runs twice: PocketSphinx alone, and
// PocketSphinx proposing with Whisper deciding (where Whisper is installed).
struct RealRecognizer : Fixture, ::testing::WithParamInterface<bool> {
    void SetUp() override
    {
        Fixture::SetUp();
        if (GetParam() && !QFileInfo::exists(whisper::ModelFiles::find().model()))
            GTEST_SKIP() << "no Whisper model (scripts/install-whisper-model)";
    }
    std::unique_ptr<SphinxRecognizer> make(const Clock& clock = SystemClock::instance())
    {
        std::optional<WhisperDecision> decision;
        if (GetParam())
            decision = WhisperDecision{whisper::ModelFiles::find(), numberWords};
        auto r = std::make_unique<SphinxRecognizer>(prefs, consentKey, sphinx::DecoderSetup{}, clock, decision);
        EXPECT_EQ(r->waitForEngineState().contains("Whisper tiny.en decides"), GetParam())
            << r->engineState().toStdString();
        return r;
    }
};
INSTANTIATE_TEST_SUITE_P(Engines, RealRecognizer, ::testing::Bool(),
    [](const auto& info) { return info.param ? "WhisperDecides" : "PocketSphinxAlone"; });

TEST_P(RealRecognizer, HearsGoForwardTenMeters)
{
    auto made = make();
    SphinxRecognizer& recognizer = *made;
    const auto results = recognise(recognizer, {}, "goforward.raw", 0); // it has its own lead-in
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.back().isFinal);
    EXPECT_EQ(results.back().text, "go forward ten meters");
    EXPECT_FALSE(results.front().isFinal); // partial results came first
}

TEST_P(RealRecognizer, TenOfClubsFiresOnlyForItself)
{
    auto made = make();
    SphinxRecognizer& recognizer = *made;
    const auto model = triggerModel(recognizer, dir.filePath("lm/triggers.bin"), {"ten of clubs"});
    ASSERT_TRUE(model);

    ManualClock clock;
    SystemMatchClock matchClock(clock);
    prefs.registerDefault(holdOffKey.name(), holdOffKey.defaultValue());
    FakePhraseStore store(
        {Phrase::make(QUuid::createUuid(), "ten of clubs", Action::toggleMute(), true, 0, 0, clock.wallNow())});
    auto fired = [&](const QString& file) {
        DefaultMatcher matcher(store, matchClock, clock, prefs, holdOffKey);
        RecognitionRequest request;
        request.customModel = model;
        for (const RecognitionResult& r : recognise(recognizer, request, file))
            matcher.ingest({r.text, r.isFinal, clock.wallNow(), r.mayTrigger});
        clock.advance(std::chrono::seconds(3));
        return !matcher.events().takeAll().empty();
    };
    EXPECT_FALSE(fired("cards/002.wav")); // "four queen of clubs"
    EXPECT_TRUE(fired("cards/001.wav")); // "ten of clubs"

    // The triggers' model listens with a dictionary of its own words; once
    // the triggers go, the general model hears everything again, and the
    // triggers' model after it.
    const auto general = recognise(recognizer, {}, "goforward.raw", 0);
    ASSERT_FALSE(general.empty());
    EXPECT_EQ(general.back().text, "go forward ten meters");
    EXPECT_TRUE(fired("cards/001.wav"));
}

// espeak-ng's voice saying `text`, as 16 kHz raw samples in `dir`.
QString synthesised(const QTemporaryDir& dir, const QString& voice, int speed, int pitch, const QString& text)
{
    const QString wav = dir.filePath(voice + ".wav");
    const QString raw = dir.filePath(voice + ".raw");
    QProcess espeak;
    espeak.start(
        "espeak-ng", {"-v", voice, "-s", QString::number(speed), "-p", QString::number(pitch), "-w", wav, "--", text});
    EXPECT_TRUE(espeak.waitForFinished(20000) && espeak.exitCode() == 0);
    QProcess sox;
    sox.start("sox", {wav, "-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1", raw, "norm", "-6"});
    EXPECT_TRUE(sox.waitForFinished(20000) && sox.exitCode() == 0);
    return raw;
}

// Pink noise of `seconds`, and `speech` (raw samples, or none) in its middle
// at `snr` dB over it, as 16 kHz raw samples.
QString overNoise(const QTemporaryDir& dir, const QString& speech, double seconds, int snr)
{
    const QString name = QString("%1-%2-%3").arg(QFileInfo(speech).baseName()).arg(seconds).arg(snr);
    const QString raw = dir.filePath(name + ".raw");
    const QStringList rawFormat = {"-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1"};
    auto run = [](const QStringList& args) {
        QProcess sox;
        sox.start("sox", args);
        EXPECT_TRUE(sox.waitForFinished(20000) && sox.exitCode() == 0) << args.join(' ').toStdString();
    };
    // Speech normalised to -6 dBFS has an RMS near -20 dBFS; the noise is set by it.
    const double noiseDb = -20.0 - snr;
    const QString noise = dir.filePath(name + "-noise.raw");
    // Repeatable noise (-R seeds it): the same samples in every run.
    run(QStringList{"-R", "-n"} + rawFormat
        + QStringList{noise, "synth", QString::number(seconds), "pinknoise", "norm",
            QString::number(noiseDb + 10)}); // a peak some 10 dB over its RMS
    if (speech.isEmpty())
        return noise;
    const QString padded = dir.filePath(name + "-padded.raw");
    run(rawFormat + QStringList{speech} + rawFormat + QStringList{padded, "pad", QString::number(seconds / 3)});
    run(QStringList{"-m"} + rawFormat + QStringList{padded} + rawFormat + QStringList{noise} + rawFormat
        + QStringList{raw, "trim", "0", QString::number(seconds)});
    return raw;
}

// Every result of sessions run one after the other over the whole of
// `file`, as the engine runs them, fed at about twice real time so that the
// decoder keeps up.
std::vector<RecognitionResult> listen(
    SpeechRecognizer& recognizer, const RecognitionRequest& request, const QString& file)
{
    std::vector<RecognitionResult> results;
    const auto samples = recording(file, 1);
    std::shared_ptr<RecognitionSession> session;
    bool ended = true;
    auto start = [&] {
        ended = false;
        auto started = recognizer.startSession(request, &app(), [&](const RecognitionUpdate& u) {
            EXPECT_FALSE(u.error);
            if (u.result)
                results.push_back(*u.result);
            ended = ended || u.error || (u.result && u.result->isFinal);
        });
        EXPECT_TRUE(started.ok());
        session = started.value();
    };
    const std::size_t block = AudioInput::blockFrames;
    for (std::size_t at = 0; at < samples.size(); at += block) {
        if (ended)
            start();
        session->append({samples.data() + at, std::min(block, samples.size() - at)});
        QEventLoop loop;
        QTimer::singleShot(int(block * 1000 / SpeechRecognizer::sampleRate / 2), &loop, &QEventLoop::quit);
        loop.exec();
    }
    session->endAudio();
    waitFor([&] { return ended; }, 5000);
    return results;
}

// The triggers' model knows how other accents say its words: a Scottish
// "screenshot area" and espeak-ng's American "terminal", which the
// dictionary's readings alone miss, are heard.
TEST_P(RealRecognizer, HearsTriggersSaidInOtherAccents)
{
    struct Row {
        QString voice;
        int speed;
        int pitch;
        QString trigger;
    };
    const Row rows[] = {
        {"en-gb-scotland", 150, 50, "screenshot area"},
        {"en-us", 160, 50, "open terminal tab"},
    };
    auto made = make();
    SphinxRecognizer& recognizer = *made;
    for (const Row& r : rows) {
        const auto model = triggerModel(recognizer, dir.filePath("lm/triggers.bin"), {r.trigger});
        ASSERT_TRUE(model);
        RecognitionRequest request;
        request.customModel = model;
        const auto results = recognise(recognizer, request, synthesised(dir, r.voice, r.speed, r.pitch, r.trigger));
        ASSERT_FALSE(results.empty()) << r.voice.toStdString();
        EXPECT_EQ(results.back().text, r.trigger) << r.voice.toStdString();
    }
}

// What the recogniser reports is what was said: a trigger inside a sentence
// leaves the sentence whole, and fires when the decoder is sure of it.
// Noise, and ordinary speech over noise, fire nothing.
TEST_P(RealRecognizer, TriggersInSentencesFireAndNoiseFiresNothing)
{
    const QStringList triggers = {"open mail", "close window", "take screenshot", "lock screen", "volume up"};
    auto made = make();
    SphinxRecognizer& recognizer = *made;
    RecognitionRequest request;
    request.customModel = triggerModel(recognizer, dir.filePath("lm/triggers.bin"), triggers);
    ASSERT_TRUE(request.customModel);

    ManualClock clock;
    SystemMatchClock matchClock(clock);
    prefs.registerDefault(holdOffKey.name(), holdOffKey.defaultValue());
    QList<Phrase> phrases;
    for (const QString& t : triggers)
        phrases.append(Phrase::make(QUuid::createUuid(), t, Action::toggleMute(), true, 0, 0, clock.wallNow()));
    FakePhraseStore store(phrases);
    auto firedBy = [&](const std::vector<RecognitionResult>& results) {
        DefaultMatcher matcher(store, matchClock, clock, prefs, holdOffKey);
        for (const RecognitionResult& r : results)
            matcher.ingest({r.text, r.isFinal, clock.wallNow(), r.mayTrigger});
        clock.advance(std::chrono::seconds(3));
        QStringList fired;
        for (const MatchEvent& e : matcher.events().takeAll())
            fired.append(e.phrase.trigger);
        return fired;
    };

    // The triggers' model hears this voice's "please open mail" and misses
    // its quiet "now": the text is the sentence as heard, not the trigger
    // cut out of it, whether or not the trigger acts. Always-on listening
    // has heard speech before: the decoder's running estimate of the
    // channel has settled.
    recognise(recognizer, request, "goforward.raw", 0);
    const auto said = recognise(recognizer, request, synthesised(dir, "en-us+m1", 160, 50, "please open mail now"));
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said.back().isFinal);
    EXPECT_TRUE(said.back().text.startsWith("please open mail")) << said.back().text.toStdString();
    // A trigger the decoder is sure of fires from inside its sentence. This
    // one scores near the acoustic floor, and the decoder does not hear the
    // same audio alike every time (about one run in three it doubts it), so
    // it may be said up to three times, as a user would say it again.
    const QString okayNow = synthesised(dir, "en-us+m1", 160, 50, "okay now lock screen");
    std::vector<RecognitionResult> asked;
    QStringList fired;
    for (int attempt = 0; attempt < 3 && fired.isEmpty(); ++attempt) {
        asked = recognise(recognizer, request, okayNow);
        ASSERT_FALSE(asked.empty());
        EXPECT_TRUE(asked.back().text.endsWith("lock screen")) << asked.back().text.toStdString();
        EXPECT_NE(asked.back().text, "lock screen");
        fired = firedBy(asked);
    }
    EXPECT_EQ(fired, QStringList{"lock screen"});

    struct Row {
        const char* name;
        QString file;
    };
    const QString chatter = synthesised(dir, "en-gb", 150, 45,
        "the committee will meet again on thursday to go over the budget, and nobody expects it to be short");
    const Row rows[] = {
        {"pink noise", overNoise(dir, {}, 8, 0)},
        {"a sentence at 10 dB over pink noise", overNoise(dir, chatter, 12, 10)},
    };
    for (const Row& r : rows) {
        const auto heard = listen(recognizer, request, r.file);
        EXPECT_EQ(firedBy(heard), QStringList{}) << r.name;
    }
}

// A session handed over in the middle of speech, or just as speech begins
// (before the voice detector has declared it): the next session, started at
// once, hears the utterance whole when the triggers' model listens (its
// partial results carry no trigger that may act, so none acts twice). With the
// general model, after a cancel, or when the next session starts after a
// pause, that one begins afresh; a session that only ends its audio, or is
// handed over with the general model, gets its own final result.
TEST_P(RealRecognizer, SpeechHandedOverReachesTheNextSessionWhole)
{
    ManualClock clock; // the pause is the clock's, whatever the worker's pace
    auto made = make(clock);
    SphinxRecognizer& recognizer = *made;
    RecognitionRequest triggers;
    triggers.customModel = triggerModel(recognizer, dir.filePath("lm/triggers.bin"), {"go forward ten meters"});
    ASSERT_TRUE(triggers.customModel);

    enum class End { handOver, cancel, audioOnly };
    struct Case {
        const char* name;
        bool triggersModel;
        End end;
        int pauseMs;
        bool firstGetsFinal;
        bool secondHearsAll;
        int cutMs = 900; // inside "forward"
    };
    const Case cases[] = {
        {"handed over", true, End::handOver, 0, false, true},
        // "go" starts at 0.5 s: 80 ms of it are in, too few to count as speech yet.
        {"handed over as speech begins", true, End::handOver, 0, false, true, 580},
        // Not taken over: its utterance ends with what it heard so far.
        {"handed over, general model", false, End::handOver, 0, true, false},
        {"handed over, next after a pause", true, End::handOver, 1500, false, false},
        {"cancelled", true, End::cancel, 0, false, false},
        {"end of audio alone", true, End::audioOnly, 0, true, false},
    };
    const auto samples = recording("goforward.raw", 0); // it has its own lead-in
    for (const Case& c : cases) {
        const std::size_t cut = std::size_t(16 * c.cutMs);
        SCOPED_TRACE(c.name);
        const RecognitionRequest request = c.triggersModel ? triggers : RecognitionRequest{};
        std::vector<RecognitionResult> first, second;
        auto collect = [](std::vector<RecognitionResult>& into) {
            return [&into](const RecognitionUpdate& u) {
                EXPECT_FALSE(u.error);
                if (u.result)
                    into.push_back(*u.result);
            };
        };
        auto feed = [&](RecognitionSession& session, std::size_t from, std::size_t to) {
            for (std::size_t at = from; at < to; at += 1600)
                session.append({samples.data() + at, std::min<std::size_t>(1600, to - at)});
        };
        auto a = recognizer.startSession(request, &app(), collect(first));
        ASSERT_TRUE(a.ok());
        feed(*a.value(), 0, cut);
        if (c.end == End::handOver) {
            a.value()->handOver();
        } else {
            a.value()->endAudio();
            if (c.end == End::cancel)
                a.value()->cancel();
        }
        clock.advance(std::chrono::milliseconds(c.pauseMs));
        auto b = recognizer.startSession(request, &app(), collect(second));
        ASSERT_TRUE(b.ok());
        feed(*b.value(), cut, samples.size());
        const auto finalIn = [](const std::vector<RecognitionResult>& r) { return !r.empty() && r.back().isFinal; };
        waitFor([&] { return finalIn(second) && (!c.firstGetsFinal || finalIn(first)); });
        ASSERT_TRUE(finalIn(second));
        EXPECT_EQ(finalIn(first), c.firstGetsFinal);
        EXPECT_EQ(second.back().text == "go forward ten meters", c.secondHearsAll) << second.back().text.toStdString();
        b.value()->cancel();
    }
}

// A trigger model installed while a session runs: the session listens with
// it from then on, and speech under way is decoded again with it (the
// triggers' partial results carry no trigger that may act, so none acts twice).
TEST_P(RealRecognizer, ANewModelReachesTheRunningSession)
{
    auto made = make();
    SphinxRecognizer& recognizer = *made;
    const QString trigger = "go forward ten meters";
    const auto before = triggerModel(recognizer, dir.filePath("lm/before.bin"), {"ten of clubs"});
    const auto after = triggerModel(recognizer, dir.filePath("lm/after.bin"), {trigger});
    ASSERT_TRUE(before && after);

    struct Case {
        const char* name;
        int leadSeconds; // of room noise before the recording's own lead-in
        std::size_t switchAt; // samples fed before the new model
        bool told;
    };
    const Case cases[] = {
        {"before speech", 2, 16000 * 3 / 2, true},
        {"speech under way", 0, 16000 * 9 / 10, true}, // inside "forward"
        {"never told", 0, 16000 * 9 / 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto samples = recording("goforward.raw", c.leadSeconds);
        RecognitionRequest request;
        request.customModel = before;
        std::vector<RecognitionResult> results;
        auto session = recognizer.startSession(request, &app(), [&](const RecognitionUpdate& u) {
            EXPECT_FALSE(u.error);
            if (u.result)
                results.push_back(*u.result);
        });
        ASSERT_TRUE(session.ok());
        auto feed = [&](std::size_t from, std::size_t to) {
            for (std::size_t at = from; at < to; at += AudioInput::blockFrames)
                session.value()->append({samples.data() + at, std::min<std::size_t>(AudioInput::blockFrames, to - at)});
        };
        feed(0, c.switchAt);
        if (c.told)
            session.value()->useCustomModel(after);
        feed(c.switchAt, samples.size());
        waitFor([&] { return !results.empty() && results.back().isFinal; });
        ASSERT_FALSE(results.empty());
        ASSERT_TRUE(results.back().isFinal);
        EXPECT_EQ(results.back().text == trigger, c.told) << results.back().text.toStdString();
        for (const RecognitionResult& r : results)
            EXPECT_TRUE(r.isFinal || !r.mayTrigger || !r.text.contains(trigger)) << "a partial could act";
        session.value()->cancel();
    }
}

using pm::test::FakeRecognizer;
using ModelBuilds = Fixture;
// The build uses the recogniser: the model waits for a build under way when
// it goes, so that the recogniser, which goes after it, outlives the build.
TEST_F(ModelBuilds, AModelGoingWaitsForItsBuild)
{
    auto fake = std::make_unique<FakeRecognizer>();
    fake->hold("held");
    auto model = std::make_unique<CustomLanguageModel>(*fake, dir.filePath("lm/triggers.bin"));
    model->padding = {"the"};
    model->refresh({"held"}); // blocks inside its build until released
    fake->waitForABuild();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        fake->release();
    });
    model.reset();
    EXPECT_EQ(fake->exports, 1) << "the build ran to its end before the model went";
    releaser.join();
    fake.reset();
}

TEST_F(ModelBuilds, OnlyTheNewestBuildInstallsAndFailuresKeepTheOldModel)
{
    FakeRecognizer fake;
    fake.hold("held");
    CustomLanguageModel model(fake, dir.filePath("lm/triggers.bin"));
    model.padding = {"the"};
    int finished = 0;
    model.onBuildFinished = [&](bool) { ++finished; };

    model.refresh({"held"}); // blocks inside its build
    model.refresh({"lock screen"}); // overtakes it
    fake.release();
    waitFor([&] { return model.config() && !model.isBuilding(); });
    ASSERT_TRUE(model.config());
    EXPECT_EQ(model.config()->triggers.first().written, "lock screen");
    waitFor([&] { return finished >= 2; }, 2000);
    EXPECT_EQ(model.config()->triggers.first().written, "lock screen"); // the overtaken build never installed

    // The same triggers again, in another form: no build.
    const int exports = fake.exports;
    model.refresh({" Lock Screen "});
    EXPECT_FALSE(model.isBuilding());
    EXPECT_EQ(fake.exports, exports);

    // A failing export logs and leaves the model in use.
    const auto before = model.config();
    fake.failingExports = true;
    finished = 0;
    model.refresh({"open mail"});
    waitFor([&] { return finished == 1; });
    EXPECT_EQ(model.config(), before);

    // An empty set builds nothing and keeps the last model.
    model.refresh({"  "});
    EXPECT_FALSE(model.isBuilding());
    EXPECT_EQ(model.config(), before);
}

// The disk is full when the phrases' model is written: the model says why
// (the engine and the windows tell the user), and it is built by itself once
// there is room again, with no change of phrases.
TEST_F(ModelBuilds, AModelThatCannotBeWrittenSaysWhyAndIsBuiltOnceThereIsRoom)
{
    SphinxRecognizer recognizer(prefs, consentKey);
    CustomLanguageModel model(recognizer, dir.filePath("lm/triggers.bin"));
    model.retryDelay = std::chrono::milliseconds(300);
    int problems = 0;
    QObject::connect(&model, &CustomLanguageModel::problemChanged, [&] { ++problems; });
    {
        const test::FileSizeLimit full(512);
        ASSERT_TRUE(full.applied());
        model.refresh({"lock screen", "open mail"});
        waitFor([&] { return !model.problem().isEmpty(); }, 20000);
    }
    EXPECT_TRUE(model.problem().startsWith("Your phrases could not be prepared, so they are heard less well."))
        << model.problem().toStdString();
    EXPECT_TRUE(model.problem().contains("the disk is full")) << model.problem().toStdString();
    EXPECT_FALSE(model.config());
    EXPECT_EQ(problems, 1);

    waitFor([&] { return model.config() != nullptr; }, 20000);
    ASSERT_TRUE(model.config()) << "not built again once there was room";
    EXPECT_TRUE(model.problem().isEmpty());
    EXPECT_EQ(problems, 2);
    EXPECT_EQ(model.config()->triggers.size(), 2);
}

} // namespace
