/*
 * Runs volume and mute actions against an address where no sound server answers, and expects each
 * to fail while the real server's levels stay put. Suite setup saves the real address, then
 * redirects PULSE_SERVER; the runner, made afterwards, inherits the dead address, while the
 * fixture sets and reads levels through the saved one.
 */
#include "SessionRunnerEnv.h"
#include "program/ProductionParts.h"

namespace pm {
namespace {

// The application's runner while its sound server cannot be reached (this
// process points at a socket nobody listens on); the private server of
// scripts/ci-services, still running, shows that nothing changed.
class SessionWithoutSoundServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        started = test::startSessionApp("actions_session_nosound_test");
        // Must be read before the qputenv below, or the checks would go to the dead address too.
        realServer = qgetenv("PULSE_SERVER");
        // Static, so the folder lasts beyond this function.
        static QTemporaryDir dead;
        qputenv("PULSE_SERVER", ("unix:" + dead.filePath(QStringLiteral("no-server"))).toUtf8());
    }

    void SetUp() override
    {
        ASSERT_TRUE(started);
        ASSERT_TRUE(sound.present()) << "no private sound server: run under scripts/ci-services";
        sound.set(40, false, false);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, where there may be no server to reset.
        if (sound.present())
            sound.set(100, false, false);
    }

    static testing::AssertionResult started;
    static QByteArray realServer;
    // Built for each test, after SetUpTestSuite has filled realServer.
    const test::SoundServer sound{realServer};
};

testing::AssertionResult SessionWithoutSoundServer::started = testing::AssertionFailure();
QByteArray SessionWithoutSoundServer::realServer;

TEST_F(SessionWithoutSoundServer, VolumeAndMuteFailNamingTheServerAndChangeNothing)
{
    const int before = sound.sinkVolume();
    // 65536 * 0.40 = 26214.4, read back as 26214.
    ASSERT_EQ(before, 26214); // 40 %
    const auto runner = makeActionRunner(makeKeyPoster());
    for (SystemAction action :
        {SystemAction::volumeUp, SystemAction::volumeDown, SystemAction::volumeMute, SystemAction::micMute}) {
        SCOPED_TRACE(rawValue(action).toStdString());
        const ActionResult r = test::runToEnd(*runner, Action::systemControl(action));
        ASSERT_FALSE(r.isSuccess());
        const auto* error = r.error->as<action_errors::Unknown>();
        ASSERT_NE(error, nullptr) << describe(r).toStdString();
        EXPECT_TRUE(error->message.startsWith(title(action) + QStringLiteral(" failed: No sound server: ")))
            << error->message.toStdString();
        EXPECT_EQ(sound.sinkVolume(), before);
        EXPECT_FALSE(sound.sinkMuted());
        EXPECT_FALSE(sound.sourceMuted());
    }
}

} // namespace
} // namespace pm
