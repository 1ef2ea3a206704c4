/*
 * Runs a Preferences store against real files in a sandbox and checks both what the store answers
 * and what it leaves on disk. The fixture supplies the paths, silences stderr logging and sends
 * the log to a sandbox file. Tests start either from raw bytes or from values set through the
 * store, then read back through the store or through QJsonDocument, which knows nothing of the
 * store's own parsing. Where a test starts from raw bytes, the file has to be written before the
 * Preferences object is constructed, because damage is expected to be dealt with by the time
 * construction ends.
 */
#include "platform/Logger.h"
#include "platform/Preferences.h"
#include "platform/XdgSandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace pm {
namespace {

// GoogleTest builds a new fixture object for each test, so the sandbox member is new each time,
// while the LogStore settings are static and have to be set again in SetUp.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with paths
        // from an invalid sandbox.
        ASSERT_TRUE(sandbox.isValid());
        LogStore::setStderrEnabled(false);
        // The setting is process-wide and would otherwise still name a file in the sandbox of an
        // earlier test.
        LogStore::setFilePath(sandbox.path(QStringLiteral("test.log")));
    }

    // This only builds the path. The folder is not created here; writeFile creates it for tests
    // that start from raw bytes.
    QString file() const { return sandbox.path(QStringLiteral("prefs/preferences.json")); }

    // A file that cannot be opened reads as empty, so a missing file shows up as a failed
    // comparison in the caller and not as an error here.
    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The kept copies of a damaged `path`.
    QStringList keptCopies(const QString& path) const
    {
        // entryList returns bare names, so the folder is kept to turn them back into full paths.
        const QDir folder = QFileInfo(path).absoluteDir();
        QStringList out;
        // The filter begins with the full file name, so for object.json it matches
        // object.json.corrupted-1 but no copy of a neighbour such as empty.json.
        for (const QString& name :
            folder.entryList({QFileInfo(path).fileName() + QStringLiteral(".corrupted*")}, QDir::Files | QDir::Hidden))
            out.append(folder.filePath(name));
        return out;
    }

    // ASSERT_TRUE needs a void function, and its failure leaves just this helper: the test is
    // marked failed but its body runs on. The QFile closes on return, so the bytes are written out
    // before a store opens the path.
    void writeFile(const QString& path, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // As a fixture member this outlives the Preferences objects local to a test body, so their
    // folder still exists while they are destroyed.
    test::XdgSandbox sandbox;
};

// A JSON number carries no type name, so the type has to survive in the way the number is written:
// 2.0 must not come back as the int 2, nor the string "300" as a number.
TEST_F(PreferencesTest, ValuesKeepTheirTypeThroughTheFile)
{
    struct Case {
        const char* key;
        QVariant value;
        QMetaType::Type type;
    };
    // 5'000'000'000 is above the 32-bit int limit of 2147483647, so it is expected back as
    // LongLong, while 300 and -7 stay Int.
    const Case cases[] = {
        {"anInt", 300, QMetaType::Int},
        {"aNegativeInt", -7, QMetaType::Int},
        {"aHugeInt", QVariant::fromValue<qlonglong>(5'000'000'000LL), QMetaType::LongLong},
        {"aDouble", 0.5, QMetaType::Double},
        {"aWholeDouble", 2.0, QMetaType::Double},
        {"aNumericString", QStringLiteral("300"), QMetaType::QString},
        {"aQuotedString", QStringLiteral("say \"hi\"\n\\ ü"), QMetaType::QString},
        {"aTrue", true, QMetaType::Bool},
        {"aFalse", false, QMetaType::Bool},
    };
    {
        // The writer lives in its own block so that it is destroyed before the file is copied.
        Preferences writer(file());
        for (const auto& c : cases)
            writer.setValue(c.key, c.value);
    }
    // QSettings shares parsed files between instances of one process; a copy
    // under another name makes the reader parse what is really on disk.
    const QString copy = sandbox.path(QStringLiteral("copy.json"));
    ASSERT_TRUE(QFile::copy(file(), copy));
    Preferences reader(copy);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto stored = reader.stored(c.key);
        ASSERT_TRUE(stored.has_value());
        // The type needs its own check because QVariant compares numbers by value: an int 2 equals
        // a double 2.0, so the next check alone would miss a changed type.
        EXPECT_EQ(stored->typeId(), c.type);
        EXPECT_EQ(*stored, c.value);
    }

    // The file itself is plain JSON that other tools can read.
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(readFile(file()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // toInteger gives 0 for a JSON string and toString gives an empty string for a number, so
    // these two checks also prove which of the values is quoted in the file.
    EXPECT_EQ(doc.object().value("anInt").toInteger(), 300);
    EXPECT_EQ(doc.object().value("aNumericString").toString(), "300");
}

TEST_F(PreferencesTest, AHandEditedFileReadsWithTheTypesItsTextShows)
{
    struct Case {
        const char* json;
        QVariant expected; // invalid: the key reads as absent
        QMetaType::Type type;
    };
    // A decimal point or an exponent makes a number a double even when its value is whole: 250 is
    // an Int, 250.0 and 2E2 are Doubles. The string and the nested list hold brackets and commas
    // inside quotes, which must not end the value early.
    const Case cases[] = {
        {"250", 250, QMetaType::Int},
        {"250.0", 250.0, QMetaType::Double},
        {"-1.5e3", -1500.0, QMetaType::Double},
        {"2E2", 200.0, QMetaType::Double},
        {"9000000000", QVariant::fromValue<qlonglong>(9'000'000'000LL), QMetaType::LongLong},
        {R"("a \"quoted\" } , ] string")", QStringLiteral("a \"quoted\" } , ] string"), QMetaType::QString},
        {"false", false, QMetaType::Bool},
        {R"(["x", {"y": [1, "]"]}])", QVariantList{"x", QVariantMap{{"y", QVariantList{1, "]"}}}},
            QMetaType::QVariantList},
        {"null", QVariant(), QMetaType::UnknownType},
    };
    // The text mixes tabs, line breaks before commas and a CRLF, as a hand-edited file might. It
    // begins with a tab, {"k0", a tab and :250, then a new line with ,"k1" and so on, one key for
    // each case.
    QByteArray text = "\t{";
    for (int i = 0; i < int(std::size(cases)); ++i)
        text += (i ? "\n ,\"k" : "\"k") + QByteArray::number(i) + "\"\t:" + cases[i].json;
    text += "\r\n}\n";
    writeFile(file(), text);

    Preferences p(file());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].json);
        const auto stored = p.stored(QStringLiteral("k%1").arg(i));
        // Presence is asserted first; for null both sides are false and the type and value checks
        // are skipped.
        ASSERT_EQ(stored.has_value(), cases[i].expected.isValid());
        if (stored) {
            EXPECT_EQ(stored->typeId(), cases[i].type);
            EXPECT_EQ(*stored, cases[i].expected);
        }
    }
}

TEST_F(PreferencesTest, RegisteredDefaultsAnswerForAbsentKeysButAreNeverWritten)
{
    Preferences p(file());
    p.registerDefaults();
    const std::pair<const char*, QVariant> defaults[] = {
        {prefs::playSoundOnMatch, true},
        {prefs::showNotchHUD, true},
        {prefs::hudTarget, QStringLiteral("builtIn")},
        {prefs::autoPauseWhenOtherAppUsesMic, true},
        {prefs::avoidAirPodsCallQuality, true},
        {prefs::prefixHoldOffMs, 250},
        {prefs::debugLiveCaptions, false},
        {prefs::hideMenuBarIcon, false},
    };
    for (const auto& [key, expected] : defaults) {
        SCOPED_TRACE(key);
        EXPECT_EQ(p.value(key), expected);
        EXPECT_EQ(p.value(key).typeId(), expected.typeId());
        // Checked after value() has answered, so reading a default must not store it either.
        EXPECT_FALSE(p.contains(key));
    }
    EXPECT_FALSE(p.value(prefs::hasCompletedOnboarding).isValid()) << "onboarding has no default";
    EXPECT_EQ(p.intValue(prefs::prefixHoldOffMs), 250);
    EXPECT_EQ(p.stringValue(prefs::hudTarget), "builtIn");

    p.setValue(prefs::prefixHoldOffMs, 400);
    EXPECT_EQ(p.intValue(prefs::prefixHoldOffMs), 400) << "a stored value beats the default";
    const QJsonObject written = QJsonDocument::fromJson(readFile(file())).object();
    // The file is read while the store is still alive, so setValue must already have put the value
    // on disk. A single key there shows that the seven other defaults stayed out.
    EXPECT_EQ(written.keys(), QStringList{prefs::prefixHoldOffMs});
}

TEST_F(PreferencesTest, StoredBoolTreatsAbsentAsFalseWhileBoolValueFallsBackToTheDefault)
{
    struct Case {
        const char* name;
        QVariant stored; // invalid: absent
        bool storedBool;
        bool boolValue; // with the registered default true
    };
    // A number counts as a bool, so 0 reads as false in both calls. A string does not fit: "no" is
    // not interpreted, so storedBool gives false and boolValue gives the default true.
    const Case cases[] = {
        {"absent", QVariant(), false, true},
        {"stored false", false, false, false},
        {"stored true", true, true, true},
        {"stored number 0", 0, false, false},
        {"stored string", QStringLiteral("no"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named after the case, so a value stored by one case cannot answer for the
        // next.
        Preferences p(sandbox.path(QStringLiteral("%1.json").arg(c.name)));
        p.registerDefaults();
        // An invalid QVariant removes the key, which is how the first case gets its absent value.
        p.setValue(prefs::showNotchHUD, c.stored);
        EXPECT_EQ(p.storedBool(prefs::showNotchHUD), c.storedBool);
        EXPECT_EQ(p.boolValue(prefs::showNotchHUD), c.boolValue);
    }
}

// A stored value of the wrong type is passed over in favour of the registered default. With no
// default the caller's fallback argument answers, and boolValue without either gives false.
TEST_F(PreferencesTest, TypedReadsFallBackWhenTheStoredTypeDoesNotFit)
{
    Preferences p(file());
    p.registerDefaults();
    p.setValue(prefs::prefixHoldOffMs, QStringLiteral("soon"));
    p.setValue(prefs::hudTarget, 3);
    EXPECT_EQ(p.intValue(prefs::prefixHoldOffMs), 250);
    EXPECT_EQ(p.stringValue(prefs::hudTarget), "builtIn");
    EXPECT_EQ(p.intValue("unknown", 9), 9);
    EXPECT_EQ(p.doubleValue("unknown", 1.5), 1.5);
    EXPECT_FALSE(p.boolValue(prefs::hasCompletedOnboarding));

    // Reading a double as an int rounds to the nearest number, here 312.6 to 313 where cutting off
    // would give 312. The stored value keeps its fraction.
    p.setValue(prefs::prefixHoldOffMs, 312.6);
    EXPECT_EQ(p.intValue(prefs::prefixHoldOffMs), 313);
    EXPECT_DOUBLE_EQ(p.doubleValue(prefs::prefixHoldOffMs), 312.6);
}

TEST_F(PreferencesTest, ChangedIsEmittedOncePerRealChangeWithItsKey)
{
    Preferences p(file());
    p.registerDefaults();
    QStringList keys;
    // The slot reads the store from inside the signal, so each recorded entry also shows what
    // value() answers at that moment.
    QObject::connect(&p, &Preferences::changed, [&](const QString& key) {
        // The new value is readable when the signal arrives.
        keys << QStringLiteral("%1=%2").arg(key, p.value(key).toString());
    });

    p.setValue(prefs::playSoundOnMatch, false);
    p.setValue(prefs::hudTarget, QStringLiteral("all"));
    p.setValue(prefs::hudTarget, QStringLiteral("all")); // unchanged
    // The value equals the registered default, but what counts is the stored state, which goes
    // from absent to 250.
    p.setValue(prefs::prefixHoldOffMs, 250); // absent before: stored now, a change
    p.setValue(prefs::prefixHoldOffMs, 250.0); // same number, other type
    p.remove(prefs::playSoundOnMatch);
    p.remove(prefs::playSoundOnMatch); // already absent
    p.remove("neverStored");
    p.setValue(prefs::hudTarget, QVariant()); // invalid removes

    // Nine calls give six signals; the repeated "all", the second remove and the remove of an
    // unknown key stay silent. The two 250 entries come from the int and the double, which print
    // alike. After a removal the default is visible again, hence true and builtIn.
    EXPECT_EQ(keys,
        (QStringList{"playSoundOnMatch=false", "hudTarget=all", "prefixHoldOffMs=250", "prefixHoldOffMs=250",
            "playSoundOnMatch=true", "hudTarget=builtIn"}));
    EXPECT_FALSE(p.contains(prefs::playSoundOnMatch));
}

TEST_F(PreferencesTest, ACorruptedFileIsKeptAsideAndTheStoreStartsEmpty)
{
    // The last case parses as JSON, yet an array cannot hold keyed values, so it is treated as
    // damaged too.
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated object", R"({"playSoundOnMatch": fal)"},
        {"not json at all", "playSoundOnMatch=false\n"},
        {"json but not an object", "[1, 2, 3]"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The cases share a file name, so each gets its own folder; otherwise the count of kept
        // copies would grow from case to case.
        const QString path = sandbox.path(QStringLiteral("%1/preferences.json").arg(name));
        writeFile(path, bytes);

        Preferences p(path);
        EXPECT_FALSE(p.contains(prefs::playSoundOnMatch));
        const QStringList kept = keptCopies(path);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readFile(kept.front()), bytes);

        // The first write after the damage must create a new file at the original path.
        p.setValue(prefs::hudTarget, QStringLiteral("all"));
        EXPECT_EQ(QJsonDocument::fromJson(readFile(path)).object().value(prefs::hudTarget).toString(), "all");
        EXPECT_EQ(readFile(kept.front()), bytes) << "the kept copy is not touched by later writes";
    }
}

TEST_F(PreferencesTest, EachDamagedFileIsKeptUnderItsOwnNameAndLogged)
{
    // Damaged again and again, most likely within one second.
    const QByteArray damaged[] = {"first {", "second [", "third ]"};
    for (const QByteArray& bytes : damaged) {
        writeFile(file(), bytes);
        // The store is destroyed at the end of each round, so the next one is constructed on newly
        // damaged bytes.
        Preferences p(file());
        // The damaged file is moved and not copied: nothing is left at the original path until
        // something is stored.
        EXPECT_FALSE(QFile::exists(file()));
    }

    const QStringList kept = keptCopies(file());
    // A name made from the time in seconds alone could repeat here and lose an earlier copy.
    ASSERT_EQ(kept.size(), 3);
    QList<QByteArray> contents;
    for (const QString& path : kept) {
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("preferences.json.corrupted-")));
        contents.append(readFile(path));
    }
    // The order of the copies' names need not match the order in which they were written.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first {", "second [", "third ]"}));

    QStringList logged;
    for (const LogEntry& entry : LogStore::recent(50))
        logged.append(entry.message);
    // Each message has to name the exact path of its copy, so a user can find the file from the
    // log.
    for (const QString& path : kept)
        EXPECT_TRUE(logged.contains(
            QStringLiteral("Preferences file was not valid JSON; kept it as %1 and started empty").arg(path)))
            << path.toStdString();
}

TEST_F(PreferencesTest, AValidOrEmptyFileIsNotSetAside)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"object", R"({"hudTarget": "all"})"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = sandbox.path(QStringLiteral("%1.json").arg(name));
        writeFile(path, bytes);
        Preferences p(path);
        EXPECT_TRUE(keptCopies(path).isEmpty());
        // An empty file is a store without values, not damage: hudTarget is present for the object
        // and absent for the empty file.
        EXPECT_EQ(p.contains(prefs::hudTarget), !bytes.isEmpty());
    }
}

TEST_F(PreferencesTest, TheDefaultFileLivesBelowTheConfigHome)
{
    {
        // No path is given here, so the store has to work out its own location.
        Preferences p;
        p.setValue(prefs::hasCompletedOnboarding, true);
    }
    const QString expected = sandbox.configHome() + "/Parlomatic/preferences.json";
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(expected)).object().value(prefs::hasCompletedOnboarding).toBool());

    Preferences& shared = Preferences::shared();
    EXPECT_EQ(&shared, &Preferences::shared());
    // The value was stored through a different object, so shared() must be reading the same
    // default file.
    EXPECT_TRUE(shared.storedBool(prefs::hasCompletedOnboarding));
}

} // namespace
} // namespace pm
