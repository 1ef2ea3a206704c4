#pragma once

#include "app/AppCoordinator.h"
#include "app/PreferenceCatalog.h"
#include "base/Clock.h"
#include "base/Preferences.h"
#include "base/XdgSandbox.h"
#include "platform/pulse/PulseSupport.h"
#include "program/ProductionParts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace pm::test {

// The program's real parts on the test desktop of scripts/ci-services: the X
// server, the sound server with its virtual microphone, the recogniser's
// model files. HOME and the XDG folders point into a fresh folder for each
// test, so nothing of the user's own settings, phrases or logs is read.
class ProductionPartsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        PM_REQUIRE_SOUND_SERVER();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no X server: run under scripts/ci-services";
        ASSERT_TRUE(xdg.isValid());
        static int argc = 1;
        static char* argv[] = {program_invocation_short_name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }

    // What the consent dialogs would have stored: listening may start at launch.
    void grantConsent()
    {
        preferences.setValue(catalog::microphoneConsent.name(), true);
        preferences.setValue(catalog::speechRecognitionConsent.name(), true);
    }

    // The coordinator on the production parts, as main builds it.
    AppCoordinator& build(ShellParts shell = {})
    {
        CoordinatorEnvironment env{SystemClock::instance(), QtScheduler::instance(), preferences};
        coordinator = std::make_unique<AppCoordinator>(env, makeProductionParts(env, std::move(shell)));
        return *coordinator;
    }

    XdgSandbox xdg;
    Preferences preferences{xdg.path(QStringLiteral("preferences.json"))};
    std::unique_ptr<AppCoordinator> coordinator;
};

} // namespace pm::test
