/*
 * Checks how permission answers follow from the stored consent and from probes of the computer,
 * and what the user gets when the settings for a permission are opened: an installed settings page
 * first, a help text otherwise. The probes and callbacks are lambdas over local variables, so a
 * test changes the surroundings by assigning to a variable after the object is built.
 */
#include "app/HostPermissions.h"
#include "app/PreferenceCatalog.h"
#include "base/Preferences.h"
#include "platform/linux/apps/DesktopSettingsPanes.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace pm {
namespace {

TEST(HostPermissions, MicrophoneIsGrantedOnlyWithConsentAndACaptureSource)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("p.json")));
    bool source = true;
    HostPermissions::Probes probes;
    probes.captureSourceExists = [&] { return source; };
    probes.canPostEvents = [] { return false; };
    HostPermissions host(preferences, probes);

    struct Case {
        std::optional<bool> consent;
        bool source;
        PermissionStatus expected;
    };
    // Consent is weighed before the hardware: a refusal without a source is denied, not
    // restricted, and a missing source matters once the user has agreed.
    const Case cases[] = {
        {std::nullopt, true, PermissionStatus::notRequested}, // nothing records before the user agreed
        {false, true, PermissionStatus::denied},
        {true, true, PermissionStatus::granted},
        {true, false, PermissionStatus::restricted},
        {false, false, PermissionStatus::denied},
    };
    for (const Case& c : cases) {
        // Not asked means that no value is stored, so that row removes it; writing false would be
        // a refusal.
        if (c.consent)
            host.setMicrophoneConsent(*c.consent);
        else
            preferences.remove(catalog::microphoneConsent.name());
        source = c.source;
        EXPECT_EQ(host.microphoneStatus(), c.expected)
            << (c.consent ? (*c.consent ? "agreed" : "refused") : "not asked") << " source=" << c.source;
    }
    // No recogniser at all: speech cannot work; events cannot be posted here.
    EXPECT_EQ(host.speechStatus(), PermissionStatus::restricted);
    EXPECT_FALSE(host.canPostEvents());
}

// Keeps the titles in the order shown and the latest text, and fails the test if a help text is
// empty.
struct RecordingHelp final : PermissionHelp {
    std::vector<std::string> shown;
    QString lastText;
    void show(PermissionKind, const QString& title, const QString& text) override
    {
        EXPECT_FALSE(text.isEmpty());
        shown.push_back(title.toStdString());
        lastText = text;
    }
};

// The keyboard's help says what the session's way of posting keys says, and
// falls back to ours when it says nothing.
TEST(DesktopSettingsPanes, KeyboardHelpIsWhatTheWayOfPostingKeysSays)
{
    auto help = std::make_shared<RecordingHelp>();
    QString said = QStringLiteral("Your desktop did not allow Parlomatic to control the keyboard.");
    // No page counts as installed, so opening goes on to the help. The last callback is asked
    // again at each opening, which is why clearing said changes the second answer.
    DesktopSettingsPanes panes(
        help, [](const QString&) { return false; }, [&] { return said; });
    panes.open(PermissionKind::accessibility);
    EXPECT_EQ(help->lastText, said);
    said.clear();
    panes.open(PermissionKind::accessibility);
    EXPECT_EQ(help->lastText, DesktopSettingsPanes::helpText(PermissionKind::accessibility));
    EXPECT_TRUE(help->lastText.contains(QLatin1String("udev")));
}

TEST(DesktopSettingsPanes, OpensTheFirstInstalledPageElseShowsOurHelp)
{
    auto help = std::make_shared<RecordingHelp>();
    std::vector<std::string> tried;
    QStringList installed{QStringLiteral("gnome-sound-panel")};
    DesktopSettingsPanes panes(help, [&](const QString& id) {
        tried.push_back(id.toStdString());
        return installed.contains(id);
    });

    // Pages are tried in order until one is installed, and then no help is shown.
    panes.open(PermissionKind::microphone);
    EXPECT_THAT(tried, ElementsAre("gnome-microphone-panel", "gnome-sound-panel"));
    EXPECT_TRUE(help->shown.empty());

    installed.clear();
    tried.clear();
    panes.open(PermissionKind::microphone);
    panes.open(PermissionKind::speech);
    panes.open(PermissionKind::accessibility);
    // The microphone tries its two pages again, which leaves three for speech and keyboard
    // together.
    EXPECT_EQ(tried.size(), 5u);
    EXPECT_THAT(help->shown, ElementsAre("Microphone", "Speech recognition", "Keyboard control"));
}

} // namespace
} // namespace pm
