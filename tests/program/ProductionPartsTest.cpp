/*
 * Checks that stored consent decides whether the production parts listen. One test stores it
 * before build() and follows the coordinator into listening and back to idle; the other stores
 * none and sees startListening() leave the engine idle.
 */
#include "app/AppCoordinator.h"
#include "app/PermissionManager.h"
#include "speech/SpeechEngine.h"
#include "support/ProductionPartsFixture.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

using ProductionParts = ProductionPartsFixture;

TEST_F(ProductionParts, WithConsentStoredListeningStartsAtLaunchOnTheVirtualMicrophone)
{
    grantConsent();
    build();
    EXPECT_EQ(coordinator->permissionManager().microphone(), PermissionStatus::granted);
    EXPECT_EQ(coordinator->permissionManager().speech(), PermissionStatus::granted);

    ASSERT_TRUE(eventually([&] { return coordinator->isListening(); }));
    // Waited for separately, since isListening() may turn true before the listening state has been
    // reported.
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
    // Checked without running the event loop, so the callback must have been called inside
    // requestMicrophone() itself. The refusal is then stored as denied, no longer notRequested.
    EXPECT_TRUE(answered);
    EXPECT_EQ(coordinator->permissionManager().microphone(), PermissionStatus::denied);
}

} // namespace
} // namespace pm::test
