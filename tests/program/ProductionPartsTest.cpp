#include "app/AppCoordinator.h"
#include "app/HostPermissions.h"
#include "app/PermissionManager.h"
#include "app/PreferenceCatalog.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/linux/sphinx/SphinxRecognizer.h"
#include "platform/pulse/PulseSupport.h"
#include "program/ProductionParts.h"
#include "speech/SpeechEngine.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm::test {
namespace {

// The program's real parts on the CI desktop: X server, sound server with
// its virtual microphone, the recogniser's model files.
class ProductionParts : public ::testing::Test {
protected:
    void SetUp() override
    {
        PM_REQUIRE_SOUND_SERVER();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no X server: run under scripts/ci-services";
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        static int argc = 1;
        static char name[] = "program_production_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }

    void build()
    {
        CoordinatorEnvironment env{SystemClock::instance(), QtScheduler::instance(), preferences};
        coordinator = std::make_unique<AppCoordinator>(env, makeProductionParts(env, {}));
    }

    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.json"))};
    std::unique_ptr<AppCoordinator> coordinator;
};

TEST_F(ProductionParts, WithConsentStoredListeningStartsAtLaunchOnTheVirtualMicrophone)
{
    preferences.setValue(catalog::microphoneConsent.name(), true);
    preferences.setValue(catalog::speechRecognitionConsent.name(), true);
    build();
    EXPECT_EQ(coordinator->permissionManager().microphone(), PermissionStatus::granted);
    EXPECT_EQ(coordinator->permissionManager().speech(), PermissionStatus::granted);

    ASSERT_TRUE(eventually([&] { return coordinator->isListening(); }));
    EXPECT_TRUE(eventually([&] { return coordinator->lastState() == SpeechState::listening(); }))
        << AppCoordinator::describe(coordinator->lastState()).toStdString();

    coordinator->stopListening();
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_EQ(coordinator->lastState(), SpeechState::idle());
}

TEST_F(ProductionParts, WithoutConsentNothingRecords)
{
    build();
    EXPECT_EQ(coordinator->permissionManager().microphone(), PermissionStatus::notRequested);
    EXPECT_EQ(coordinator->permissionManager().speech(), PermissionStatus::notRequested);
    coordinator->startListening();
    QTest::qWait(200); // whatever the launch might have started has had its turn
    EXPECT_FALSE(coordinator->isListening());
    EXPECT_EQ(coordinator->speechEngine().state(), SpeechState::idle());
    // Without a consent dialog every question is answered no.
    bool answered = false;
    coordinator->permissionManager().requestMicrophone([&](bool ok) {
        answered = true;
        EXPECT_FALSE(ok);
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(coordinator->permissionManager().microphone(), PermissionStatus::denied);
}

} // namespace
} // namespace pm::test
