#include "GSettingsKeyfile.h"
#include "platform/linux/desktop/GSettingsTool.h"
#include "platform/linux/desktop/GnomeCustomShortcut.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace pm {
namespace {

const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString binding = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:")
    + GnomeCustomShortcut::bindingPath();
const HotKey ctrlAltP{35, HotKey::controlFlag | HotKey::optionFlag};

std::optional<int> evdevFor(std::uint16_t key) { return key == 35 ? std::optional<int>(KEY_P) : std::nullopt; }

QString read(const QString& schema, const char* key) { return gsettings::get(schema, QLatin1String(key)).value(); }

// GNOME's custom shortcut is written when the user records the combination
// and cleared when the user clears it; a start only reads what GNOME holds,
// and the user's other custom shortcuts stay as they are.
TEST(GnomeShortcut, WrittenOnlyWhenRecordedAndReadAtStart)
{
    test::GSettingsKeyfile settings;
    const QString other = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");
    ASSERT_TRUE(gsettings::set(mediaKeys, QStringLiteral("custom-keybindings"), "['" + other + "']"));
    const QString program = QStringLiteral("/opt/Parlo matic/bin/parlomatic");

    {
        GnomeCustomShortcut shortcut(&evdevFor, program);
        // At start a stored combination GNOME does not hold is not written back.
        const Status atStart = shortcut.set(ctrlAltP);
        EXPECT_FALSE(atStart);
        EXPECT_TRUE(atStart.error().contains(QStringLiteral("record it again"))) << atStart.error().toStdString();
        EXPECT_EQ(read(mediaKeys, "custom-keybindings"), "['" + other + "']");
        EXPECT_FALSE(shortcut.current());

        // Recorded: GNOME gets it, beside the user's own.
        ASSERT_TRUE(shortcut.set(ctrlAltP));
        EXPECT_EQ(
            read(mediaKeys, "custom-keybindings"), "['" + other + "', '" + GnomeCustomShortcut::bindingPath() + "']");
        EXPECT_EQ(read(binding, "binding"), QStringLiteral("<Control><Alt>p"));
        // GVariant text: a string holding single quotes is shown in double ones.
        EXPECT_EQ(read(binding, "command"), QStringLiteral("\"'/opt/Parlo matic/bin/parlomatic' --toggle-listening\""));
        EXPECT_EQ(shortcut.current(), ctrlAltP);
        EXPECT_TRUE(shortcut.registration().contains(QStringLiteral("Custom Shortcuts")));
    }
    {
        // The next start finds it in GNOME and holds it, writing nothing.
        GnomeCustomShortcut shortcut(&evdevFor, program);
        ASSERT_TRUE(shortcut.set(ctrlAltP));
        EXPECT_EQ(shortcut.current(), ctrlAltP);
        // Cleared: off GNOME's list; the user's own stays.
        ASSERT_TRUE(shortcut.set(std::nullopt));
        EXPECT_EQ(read(mediaKeys, "custom-keybindings"), "['" + other + "']");
        EXPECT_TRUE(shortcut.registration().isEmpty());
    }
    GnomeCustomShortcut unknownKey(&evdevFor, program);
    unknownKey.set(std::nullopt);
    EXPECT_FALSE(unknownKey.set(HotKey{200, HotKey::controlFlag})) << "a key this keyboard lacks";
}

} // namespace
} // namespace pm
