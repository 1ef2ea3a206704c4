// A damaged speech model: PocketSphinx exits or crashes on some damage and
// fails quietly on other. Either way the program keeps running, the user is
// told what to reinstall, and the model is not loaded again until it changes.

#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "support/TestRecordings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pm {
namespace {

const Pref<bool> consentKey{"speechConsent", false, WhenAbsent::meansFalse};
const QString installed = QStringLiteral("/usr/share/pocketsphinx/model/en-us/en-us");
const QString damaged = QStringLiteral("Speech model damaged — reinstall pocketsphinx-en-us");

bool cut(const QString& file, qint64 size) { return QFile::resize(file, size); }

bool overwrite(const QString& file, qint64 at, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

class DamagedModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(installed + QStringLiteral("/mdef"))) << "pocketsphinx-en-us is not installed";
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), installed, model()}), 0);
        m_setup.acousticModel = model();
    }
    QString model() const { return m_dir.filePath(QStringLiteral("en-us")); }
    QString file(const char* name) const { return model() + QLatin1Char('/') + QString::fromLatin1(name); }

    // A session's first word: the error it ends with, or none.
    std::optional<QString> firstSessionError(SpeechRecognizer& recognizer)
    {
        std::optional<QString> error;
        bool answered = false;
        auto session = recognizer.startSession({}, QCoreApplication::instance(), [&](const RecognitionUpdate& u) {
            error = u.error;
            answered = true;
        });
        if (!session)
            return session.error();
        (void)QTest::qWaitFor([&] { return answered; }, 120'000);
        return error;
    }

    QTemporaryDir m_dir;
    Preferences m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    sphinx::DecoderSetup m_setup;
};

TEST_F(DamagedModel, IsToldWithWhatToReinstallAndNotLoadedAgain)
{
    struct Case {
        const char* name;
        std::function<bool()> damage;
    };
    const Case cases[] = {
        // The library exits the process (altered header) or crashes (cut).
        {"mdef altered", [&] { return overwrite(file("mdef"), 0, "XXXX"); }},
        {"mdef cut", [&] { return cut(file("mdef"), 100'000); }},
        {"transition matrices cut", [&] { return cut(file("transition_matrices"), 100); }},
        // The library gives up quietly.
        {"means cut", [&] { return cut(file("means"), 400'000); }},
        {"feat.params empty", [&] { return cut(file("feat.params"), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(model()).removeRecursively();
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), installed, model()}), 0);
        ASSERT_TRUE(c.damage());
        SphinxRecognizer recognizer(m_prefs, consentKey, m_setup);
        recognizer.setConsent(true);
        ASSERT_TRUE(recognizer.isAvailable()) << "the files are there: only loading tells";

        EXPECT_EQ(firstSessionError(recognizer), damaged);
        // Still here, and from now on it says so at once, with no new load.
        EXPECT_FALSE(recognizer.isAvailable());
        EXPECT_EQ(recognizer.unavailableReason(), damaged);
        EXPECT_EQ(recognizer.authorization(), SpeechAuthorization::restricted);
        const auto again = recognizer.startSession({}, QCoreApplication::instance(), [](const RecognitionUpdate&) {});
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), damaged);
    }

    // Reinstalled: the files changed, so it loads and listens again.
    QDir(model()).removeRecursively();
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), installed, model()}), 0);
    SphinxRecognizer recognizer(m_prefs, consentKey, m_setup);
    EXPECT_TRUE(recognizer.isAvailable());
    std::optional<RecognitionResult> heard;
    std::optional<QString> error;
    auto session = recognizer.startSession({}, QCoreApplication::instance(), [&](const RecognitionUpdate& u) {
        error = u.error;
        if (u.result && u.result->isFinal)
            heard = u.result;
    });
    ASSERT_TRUE(session);
    const std::vector<std::int16_t> speech = test::recording(QStringLiteral("goforward.raw"), 0);
    session.value()->append(speech);
    session.value()->endAudio();
    // Loading the model and decoding take a while under the sanitizers on two cores.
    (void)QTest::qWaitFor([&] { return heard || error; }, 120'000);
    EXPECT_FALSE(error) << error->toStdString();
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text, QStringLiteral("go forward ten meters"));
}

TEST_F(DamagedModel, AMissingModelNamesThePackageToInstall)
{
    m_setup.acousticModel = m_dir.filePath(QStringLiteral("none"));
    SphinxRecognizer recognizer(m_prefs, consentKey, m_setup);
    EXPECT_FALSE(recognizer.isAvailable());
    EXPECT_EQ(
        recognizer.unavailableReason(), QStringLiteral("Speech model not installed — install pocketsphinx-en-us"));
    EXPECT_EQ(firstSessionError(recognizer), recognizer.unavailableReason());
}

} // namespace
} // namespace pm
