/*
 * Checks the table of preference keys against the store that uses it. The first test registers the
 * defaults in a Preferences object on a temporary file and shows that they can be read but are not
 * stored, until a write puts one key on disk. The second walks the whole catalog and holds each
 * declaration to the rules on names, types, defaults and ranges.
 */
#include "app/PreferenceCatalog.h"
#include "base/Preferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pm {
namespace {

TEST(PreferenceCatalog, RegistersTheProgramsDefaultsButNeverWritesThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    Preferences p(path);
    catalog::registerDefaults(p);
    const std::pair<QString, QVariant> defaults[] = {
        {QStringLiteral("playSoundOnMatch"), true},
        {QStringLiteral("showNotchHUD"), true},
        {QStringLiteral("hudTarget"), QStringLiteral("builtIn")},
        {QStringLiteral("autoPauseWhenOtherAppUsesMic"), true},
        {QStringLiteral("avoidAirPodsCallQuality"), true},
        {QStringLiteral("prefixHoldOffMs"), 250},
        {QStringLiteral("debugLiveCaptions"), false},
        {QStringLiteral("hideMenuBarIcon"), false},
        {QStringLiteral("updateFeedURL"), QString()},
    };
    for (const auto& [key, expected] : defaults) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(p.value(key), expected);
        // Compared apart from the value because QVariant converts between numeric types: 250 as a
        // double would equal 250 as an int.
        EXPECT_EQ(p.value(key).typeId(), expected.typeId());
        // A default answers value() without counting as stored, so a later change of default still
        // reaches users who never chose.
        EXPECT_FALSE(p.contains(key));
    }
    // Absent means "not yet" for these: nothing is registered for them.
    for (const auto* key :
        {&catalog::hasCompletedOnboarding, &catalog::microphoneConsent, &catalog::speechRecognitionConsent}) {
        SCOPED_TRACE(key->name().toStdString());
        // The raw value is invalid while the typed read below gives false: "absent" and "false"
        // stay distinguishable in the store.
        EXPECT_FALSE(p.value(key->name()).isValid());
        EXPECT_FALSE(key->read(p));
    }
    EXPECT_FALSE(p.value(catalog::globalPauseShortcut.name()).isValid()) << "the shortcut has no default";
    EXPECT_EQ(catalog::prefixHoldOffMs.read(p), 250);
    EXPECT_EQ(catalog::hudTarget.read(p), "builtIn");

    catalog::prefixHoldOffMs.write(p, 400);
    EXPECT_EQ(catalog::prefixHoldOffMs.read(p), 400) << "a stored value beats the default";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Nine defaults were registered, but the file holds just the key that was written, and holds
    // it without a separate save.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().keys(), QStringList{"prefixHoldOffMs"});
}

TEST(PreferenceCatalog, EachKeyIsDeclaredOnceAndItsDefaultHasItsType)
{
    QSet<QString> names;
    for (const PreferenceKey& key : catalog::all()) {
        SCOPED_TRACE(key.name.toStdString());
        EXPECT_FALSE(names.contains(key.name)) << "declared twice";
        names.insert(key.name);
        // These keys skip the type and range checks below, as they have no default to check.
        if (key.absent == WhenAbsent::meansFalse) {
            EXPECT_EQ(key.type, PreferenceKey::Type::flag) << "only a flag can mean false";
            EXPECT_FALSE(key.defaultValue.isValid());
            continue;
        }
        if (!key.defaultValue.isValid()) {
            EXPECT_EQ(key.type, PreferenceKey::Type::shortcut) << "only the shortcut has no default";
            continue;
        }
        switch (key.type) {
        case PreferenceKey::Type::flag:
            EXPECT_EQ(key.defaultValue.typeId(), QMetaType::Bool);
            break;
        case PreferenceKey::Type::integer:
            EXPECT_EQ(key.defaultValue.typeId(), QMetaType::Int);
            break;
        case PreferenceKey::Type::real:
            EXPECT_EQ(key.defaultValue.typeId(), QMetaType::Double);
            break;
        case PreferenceKey::Type::text:
        case PreferenceKey::Type::shortcut:
            EXPECT_EQ(key.defaultValue.typeId(), QMetaType::QString);
            break;
        }
        // A default outside its own range would be a value the user could not choose; 250 for
        // prefixHoldOffMs lies within 0 to 700.
        if (key.range) {
            const double value = key.defaultValue.toDouble();
            EXPECT_GE(value, key.range->minimum);
            EXPECT_LE(value, key.range->maximum);
        }
    }
    // Adding or removing a key means changing this number as well.
    EXPECT_EQ(names.size(), 15);
    EXPECT_EQ(catalog::prefixHoldOffMs.range(), (PreferenceRange{0, 700, 50}));
}

} // namespace
} // namespace pm
