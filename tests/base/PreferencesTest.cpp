/*
 * Checks that a Preferences store keeps typed values in a JSON file and loses neither its own
 * changes nor the user's edits. The fixture gives each test a sandbox; tests write raw bytes to
 * file(), build a store on it, then compare what the store answers with what is on disk. Reads go
 * from the stored value to the registered default, or through a typed Pref key. Later tests
 * damage, replace, block or edit the file, and look at the copies kept beside it and at the
 * reported save problem.
 */
#include "base/Logger.h"
#include "base/PreferenceKey.h"
#include "base/Preferences.h"
#include "base/XdgSandbox.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace pm {
namespace {

// Keys of each kind, named and registered as the program's own.
namespace key {
constexpr auto playSoundOnMatch = "playSoundOnMatch";
constexpr auto showNotchHUD = "showNotchHUD";
constexpr auto hudTarget = "hudTarget";
constexpr auto autoPauseWhenOtherAppUsesMic = "autoPauseWhenOtherAppUsesMic";
constexpr auto avoidAirPodsCallQuality = "avoidAirPodsCallQuality";
constexpr auto prefixHoldOffMs = "prefixHoldOffMs";
constexpr auto debugLiveCaptions = "debugLiveCaptions";
constexpr auto hideMenuBarIcon = "hideMenuBarIcon";
constexpr auto hasCompletedOnboarding = "hasCompletedOnboarding";
} // namespace key

// Defaults belong to one store, so a test calls this on each store whose fallbacks it relies on.
// hasCompletedOnboarding is left out on purpose: tests expect its value to be invalid when absent.
void registerDefaults(Preferences& p)
{
    p.registerDefault(key::playSoundOnMatch, true);
    p.registerDefault(key::showNotchHUD, true);
    p.registerDefault(key::hudTarget, QStringLiteral("builtIn"));
    p.registerDefault(key::autoPauseWhenOtherAppUsesMic, true);
    p.registerDefault(key::avoidAirPodsCallQuality, true);
    p.registerDefault(key::prefixHoldOffMs, 250);
    p.registerDefault(key::debugLiveCaptions, false);
    p.registerDefault(key::hideMenuBarIcon, false);
}

class PreferencesTest : public ::testing::Test {
protected:
    // Logging is pointed into the sandbox before a test builds its first store, because a store
    // may log as soon as it reads a damaged file.
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        LogStore::setStderrEnabled(false);
        LogStore::setFilePath(sandbox.path(QStringLiteral("test.log")));
    }

    QString file() const { return sandbox.path(QStringLiteral("prefs/preferences.json")); }

    // Gives empty bytes both for an empty file and for one that cannot be opened, so callers
    // compare with the content they expect.
    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The kept copies of a damaged `path`.
    QStringList keptCopies(const QString& path) const
    {
        const QDir folder = QFileInfo(path).absoluteDir();
        QStringList out;
        // The pattern matches names such as "preferences.json.corrupted-" with any ending, and
        // full paths are returned. QDir sorts by name, which need not be the order in which the
        // copies were made.
        for (const QString& name :
            folder.entryList({QFileInfo(path).fileName() + QStringLiteral(".corrupted*")}, QDir::Files | QDir::Hidden))
            out.append(folder.filePath(name));
        return out;
    }

    // Makes missing parent folders and replaces what the file held. A failed ASSERT leaves only
    // this helper, so the calling test goes on.
    void writeFile(const QString& path, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    test::XdgSandbox sandbox;
};

TEST_F(PreferencesTest, ValuesKeepTheirTypeThroughTheFile)
{
    struct Case {
        const char* key;
        QVariant value;
        QMetaType::Type type;
    };
    // Pairs that are easily confused stand side by side: 2.0 must not come back as an integer, nor
    // the text "300" as a number. 5,000,000,000 does not fit 32 bits and must come back as a
    // 64-bit integer.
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
        // The block destroys the writer before its file is copied below.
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
        // The type is checked on its own because QVariant compares numbers by value: an int 2
        // would equal a double 2.0.
        EXPECT_EQ(stored->typeId(), c.type);
        EXPECT_EQ(*stored, c.value);
    }

    // The file itself is plain JSON that other tools can read.
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(readFile(file()), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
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
    // The text decides the type, not the value: a decimal point or an exponent makes a double, so
    // 2E2 is 200.0 and not the integer 200. Integers above 2,147,483,647 become 64-bit. The
    // brackets, commas and quotes inside strings must not be taken for the end of a value.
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
    // Joins all cases into one object, with tabs, line breaks and spaces where a hand edit might
    // leave them. The first two members come out as "k0" and "k1", the second with a line break
    // and a space before its comma.
    QByteArray text = "\t{";
    for (int i = 0; i < int(std::size(cases)); ++i)
        text += (i ? "\n ,\"k" : "\"k") + QByteArray::number(i) + "\"\t:" + cases[i].json;
    text += "\r\n}\n";
    writeFile(file(), text);

    Preferences p(file());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].json);
        const auto stored = p.stored(QStringLiteral("k%1").arg(i));
        // A null in the file is expected to leave no stored value, just as if the key were not
        // there.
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
    registerDefaults(p);
    const std::pair<const char*, QVariant> defaults[] = {
        {key::playSoundOnMatch, true},
        {key::showNotchHUD, true},
        {key::hudTarget, QStringLiteral("builtIn")},
        {key::autoPauseWhenOtherAppUsesMic, true},
        {key::avoidAirPodsCallQuality, true},
        {key::prefixHoldOffMs, 250},
        {key::debugLiveCaptions, false},
        {key::hideMenuBarIcon, false},
    };
    for (const auto& [key, expected] : defaults) {
        SCOPED_TRACE(key);
        EXPECT_EQ(p.value(key), expected);
        // Needed beside the comparison above, since QVariant would also call 250 and 250.0 equal.
        EXPECT_EQ(p.value(key).typeId(), expected.typeId());
        EXPECT_FALSE(p.contains(key));
    }
    EXPECT_FALSE(p.value(key::hasCompletedOnboarding).isValid()) << "onboarding has no default";
    EXPECT_EQ(p.intValue(key::prefixHoldOffMs), 250);
    EXPECT_EQ(p.stringValue(key::hudTarget), "builtIn");

    p.setValue(key::prefixHoldOffMs, 400);
    EXPECT_EQ(p.intValue(key::prefixHoldOffMs), 400) << "a stored value beats the default";
    // Read while the store is still alive, so setValue() itself must have written the file. The
    // single key shows that the eight defaults were not saved along with it.
    const QJsonObject written = QJsonDocument::fromJson(readFile(file())).object();
    EXPECT_EQ(written.keys(), QStringList{key::prefixHoldOffMs});
}

TEST_F(PreferencesTest, StoredBoolTreatsAbsentAsFalseWhileBoolValueFallsBackToTheDefault)
{
    struct Case {
        const char* name;
        QVariant stored; // invalid: absent
        bool storedBool;
        bool boolValue; // with the registered default true
    };
    // The last row separates the two reads: the text "no" is not a bool, so storedBool() answers
    // false while boolValue() goes on to the registered true. The number 0 does count as a stored
    // false.
    const Case cases[] = {
        {"absent", QVariant(), false, true},
        {"stored false", false, false, false},
        {"stored true", true, true, true},
        {"stored number 0", 0, false, false},
        {"stored string", QStringLiteral("no"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p(sandbox.path(QStringLiteral("%1.json").arg(c.name)));
        registerDefaults(p);
        // An invalid QVariant removes the key, so the "absent" row needs no branch of its own.
        p.setValue(key::showNotchHUD, c.stored);
        EXPECT_EQ(p.storedBool(key::showNotchHUD), c.storedBool);
        EXPECT_EQ(p.boolValue(key::showNotchHUD), c.boolValue);
    }
}

TEST_F(PreferencesTest, TypedReadsFallBackWhenTheStoredTypeDoesNotFit)
{
    Preferences p(file());
    registerDefaults(p);
    p.setValue(key::prefixHoldOffMs, QStringLiteral("soon"));
    p.setValue(key::hudTarget, 3);
    // A value of the wrong type is passed over, not converted: "soon" gives the registered 250,
    // and the number 3 does not become the text "3".
    EXPECT_EQ(p.intValue(key::prefixHoldOffMs), 250);
    EXPECT_EQ(p.stringValue(key::hudTarget), "builtIn");
    // With nothing stored and nothing registered, the argument is the answer; without an argument,
    // as for the bool below, it is false.
    EXPECT_EQ(p.intValue("unknown", 9), 9);
    EXPECT_EQ(p.doubleValue("unknown", 1.5), 1.5);
    EXPECT_FALSE(p.boolValue(key::hasCompletedOnboarding));

    // Reading as an int rounds to the nearest, 312.6 to 313, and leaves the stored real as it was.
    p.setValue(key::prefixHoldOffMs, 312.6);
    EXPECT_EQ(p.intValue(key::prefixHoldOffMs), 313);
    EXPECT_DOUBLE_EQ(p.doubleValue(key::prefixHoldOffMs), 312.6);
}

// Each typed key is given the same stored value; it reads it only when the
// value is of its type.
TEST_F(PreferencesTest, ATypedKeyReadsAValueOfItsTypeElseItsDefault)
{
    const Pref<bool> on{"on", true};
    const Pref<bool> done{"done", false, WhenAbsent::meansFalse};
    // The range does not limit reading: the table below stores 2000, far above 700, and expects
    // 2000 back.
    const Pref<int> ms{"ms", 250, WhenAbsent::meansDefault, PreferenceRange{0, 700, 50}};
    const Pref<double> seconds{"seconds", 1.5};
    const Pref<QString> target{"target", QStringLiteral("builtIn")};
    struct Case {
        const char* name;
        QVariant stored; // invalid: absent
        bool on;
        bool done;
        int ms;
        double seconds;
        const char* target;
    };
    // Conversion goes one way only. Numbers read as bools, with zero as false, but a bool is not a
    // number, so true leaves ms at 250. A number too large for int stops at INT_MAX instead of
    // wrapping, while the double key still reads 5e9.
    const Case cases[] = {
        {"absent", QVariant(), true, false, 250, 1.5, "builtIn"},
        {"false", false, false, false, 250, 1.5, "builtIn"},
        {"true", true, true, true, 250, 1.5, "builtIn"},
        {"zero", 0, false, false, 0, 0, "builtIn"},
        {"outside the range, kept", 2000, true, true, 2000, 2000, "builtIn"},
        {"a real", 312.6, true, true, 313, 312.6, "builtIn"},
        {"beyond int", QVariant::fromValue<qlonglong>(5'000'000'000LL), true, true, INT_MAX, 5e9, "builtIn"},
        {"a text", QStringLiteral("active"), true, false, 250, 1.5, "active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p(sandbox.path(QStringLiteral("typed/%1.json").arg(c.name)));
        // The same raw value goes in under all five names, past the typed write(), so keys also
        // meet values of the wrong type.
        for (const QString& name : {on.name(), done.name(), ms.name(), seconds.name(), target.name()})
            p.setValue(name, c.stored);
        EXPECT_EQ(on.read(p), c.on);
        EXPECT_EQ(done.read(p), c.done);
        EXPECT_EQ(ms.read(p), c.ms);
        EXPECT_DOUBLE_EQ(seconds.read(p), c.seconds);
        EXPECT_EQ(target.read(p), QString::fromUtf8(c.target));
        // stored() answers only when the type fits, so for this key it tells a real text from a
        // fallback that reads the same.
        EXPECT_EQ(target.stored(p).has_value(), c.stored.typeId() == QMetaType::QString);
    }

    Preferences p(file());
    ms.write(p, 400);
    EXPECT_EQ(p.stored(ms.name()), QVariant(400));
    EXPECT_EQ(p.stored(ms.name())->typeId(), QMetaType::Int) << "an integer key writes an integer";
    ms.remove(p);
    EXPECT_FALSE(p.contains(ms.name()));
}

TEST_F(PreferencesTest, AShortcutKeyReadsTheComponentsTextOrAnObjectAndWritesText)
{
    const Pref<std::optional<HotKey>> shortcut{"KeyboardShortcuts_globalPause", std::nullopt};
    const HotKey ctrlAltP{35, HotKey::controlFlag | HotKey::optionFlag};
    struct Case {
        const char* name;
        QVariant stored;
        std::optional<HotKey> read;
    };
    // Text and object must give the same HotKey: 35 as the key code, and 6144 as the control and
    // option flags together. What cannot be read as a shortcut counts as none, and stored() is
    // empty too, so no broken value reaches a caller.
    const Case cases[] = {
        {"absent", QVariant(), std::nullopt},
        {"the component's text", QStringLiteral("{\"carbonKeyCode\":35,\"carbonModifiers\":6144}"), ctrlAltP},
        {"an object by hand", QVariantMap{{"carbonKeyCode", 35}, {"carbonModifiers", 6144}}, ctrlAltP},
        {"cleared", QString(), std::nullopt},
        {"no shortcut", QStringLiteral("ctrl+p"), std::nullopt},
        {"a number", 35, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences p(sandbox.path(QStringLiteral("shortcut/%1.json").arg(c.name)));
        p.setValue(shortcut.name(), c.stored);
        EXPECT_EQ(shortcut.read(p), c.read);
        EXPECT_EQ(shortcut.stored(p).has_value(), c.read.has_value());
    }

    Preferences p(file());
    shortcut.write(p, ctrlAltP);
    EXPECT_EQ(p.stored(shortcut.name()), QVariant(ctrlAltP.toStored())) << "stored as the component's JSON text";
    // Writing an empty optional removes the key, so absence is the one stored form of "no
    // shortcut".
    shortcut.write(p, std::nullopt);
    EXPECT_FALSE(p.contains(shortcut.name())) << "no shortcut is no value";
}

TEST_F(PreferencesTest, ChangedIsEmittedOncePerRealChangeWithItsKey)
{
    Preferences p(file());
    registerDefaults(p);
    QStringList keys;
    // After a removal the value read here is the registered default, which is why the expected
    // list ends with "playSoundOnMatch=true" and "hudTarget=builtIn".
    QObject::connect(&p, &Preferences::changed, [&](const QString& key) {
        // The new value is readable when the signal arrives.
        keys << QStringLiteral("%1=%2").arg(key, p.value(key).toString());
    });

    p.setValue(key::playSoundOnMatch, false);
    p.setValue(key::hudTarget, QStringLiteral("all"));
    p.setValue(key::hudTarget, QStringLiteral("all")); // unchanged
    p.setValue(key::prefixHoldOffMs, 250); // absent before: stored now, a change
    p.setValue(key::prefixHoldOffMs, 250.0); // same number, other type
    p.remove(key::playSoundOnMatch);
    p.remove(key::playSoundOnMatch); // already absent
    p.remove("neverStored");
    p.setValue(key::hudTarget, QVariant()); // invalid removes

    // Nine calls give six signals: the repeated "all", the second removal and the key that was
    // never stored are silent. The two entries "prefixHoldOffMs=250" are the int and then the
    // double, which print alike.
    EXPECT_EQ(keys,
        (QStringList{"playSoundOnMatch=false", "hudTarget=all", "prefixHoldOffMs=250", "prefixHoldOffMs=250",
            "playSoundOnMatch=true", "hudTarget=builtIn"}));
    EXPECT_FALSE(p.contains(key::playSoundOnMatch));
}

TEST_F(PreferencesTest, ACorruptedFileIsKeptAsideAndTheStoreStartsEmpty)
{
    // The byte 0xff cannot occur in UTF-8. Its literal is split because the "b" after it would
    // otherwise be read as one more hex digit of the escape. Nesting 5000 deep counts as damage to
    // the whole file, while 500 deep, in OneBadValueInValidJsonLosesNothingElse, costs only the
    // one value.
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated object", R"({"playSoundOnMatch": fal)"},
        {"not json at all", "playSoundOnMatch=false\n"},
        {"json but not an object", "[1, 2, 3]"},
        {"one byte that is not UTF-8",
            "{\"playSoundOnMatch\": false, \"hudTarget\": \"a\xff"
            "b\"}"},
        {"a value 5000 deep",
            "{\"playSoundOnMatch\": false, \"x\": " + QByteArray(5000, '[') + QByteArray(5000, ']') + "}"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Each case has a folder of its own, so keptCopies() cannot pick up a copy left by the
        // case before.
        const QString path = sandbox.path(QStringLiteral("%1/preferences.json").arg(name));
        writeFile(path, bytes);

        Preferences p(path);
        EXPECT_FALSE(p.contains(key::playSoundOnMatch));
        const QStringList kept = keptCopies(path);
        // Must stop the test on failure, because the lines below use kept.front().
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readFile(kept.front()), bytes);
        EXPECT_EQ(p.keptAside(), kept.front()) << "the welcome page names it";

        p.setValue(key::hudTarget, QStringLiteral("all"));
        EXPECT_EQ(QJsonDocument::fromJson(readFile(path)).object().value(key::hudTarget).toString(), "all");
        EXPECT_EQ(readFile(kept.front()), bytes) << "the kept copy is not touched by later writes";
    }
}

TEST_F(PreferencesTest, EachDamagedFileIsKeptUnderItsOwnNameAndLogged)
{
    // Damaged again and again, most likely within one second.
    const QByteArray damaged[] = {"first {", "second [", "third ]"};
    for (const QByteArray& bytes : damaged) {
        writeFile(file(), bytes);
        Preferences p(file());
        // Building the store is enough to move the damaged file away, before any value is written.
        // The name is then free for the next damaged file.
        EXPECT_FALSE(QFile::exists(file()));
    }

    const QStringList kept = keptCopies(file());
    ASSERT_EQ(kept.size(), 3);
    QList<QByteArray> contents;
    for (const QString& path : kept) {
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("preferences.json.corrupted-")));
        contents.append(readFile(path));
    }
    // Sorted by content, because the names of copies made within the same second need not follow
    // the order of the damage.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first {", "second [", "third ]"}));

    QStringList logged;
    for (const LogEntry& entry : LogStore::recent(50))
        logged.append(entry.message);
    // Looks for each message instead of comparing the whole list, since the log may hold other
    // entries as well.
    for (const QString& path : kept)
        EXPECT_TRUE(logged.contains(
            QStringLiteral("Preferences file was not valid JSON; kept it as %1 and started empty").arg(path)))
            << path.toStdString();
}

// Valid JSON with one value that cannot be used keeps every other value.
TEST_F(PreferencesTest, OneBadValueInValidJsonLosesNothingElse)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"a wrong type", R"("yes")"},
        {"a lone surrogate", R"("\ud800")"},
        {"null", "null"},
        {"a deep value", QByteArray(500, '[') + QByteArray(500, ']')},
    };
    for (const auto& [name, bad] : cases) {
        SCOPED_TRACE(name);
        const QString path = sandbox.path(QStringLiteral("%1.json").arg(name));
        // The bad value sits between two good ones, so a reader that gave up at it would lose
        // prefixHoldOffMs and one that dropped the whole object would lose both.
        writeFile(path, R"({"playSoundOnMatch": false, "showNotchHUD": )" + bad + R"(, "prefixHoldOffMs": 400})");
        Preferences p(path);
        registerDefaults(p);
        // Neither set aside nor copied: the file as a whole is valid JSON, so only the one key
        // falls back.
        EXPECT_FALSE(p.keptAside().has_value());
        EXPECT_TRUE(keptCopies(path).isEmpty());
        EXPECT_FALSE(p.boolValue(key::playSoundOnMatch));
        EXPECT_EQ(p.intValue(key::prefixHoldOffMs), 400);
        EXPECT_TRUE(p.boolValue(key::showNotchHUD)) << "the bad value reads as its default";
    }
}

// A save killed at any point leaves the file whole and, after the next save,
// nothing beside it; locks left by earlier versions go too.
TEST_F(PreferencesTest, KilledSavesLeaveNothingBehindAfterTheNextSave)
{
    const QString path = file();
    writeFile(path, R"({"prefixHoldOffMs": 1})");
    const QString folder = QFileInfo(path).absolutePath();
    // Lists hidden and system entries too, so leftovers whose names begin with a dot would also be
    // seen.
    const auto others = [&] {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("preferences.json"));
        return names;
    };
    int killed = 0;
    for (int round = 0; round < 60; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child saves in an endless loop and never leaves this block, so it cannot run the
        // rest of the test as a second copy. Only the signal ends it.
        if (child == 0) {
            Preferences p(path);
            for (int i = 0;; ++i)
                p.setValue(key::prefixHoldOffMs, i);
        }
        // Spreads the kills over different moments of start-up and saving, from 300 to 4299
        // microseconds. Round 0 waits 300; round 5 waits 300 + 4885 % 4000 = 1185.
        usleep(static_cast<useconds_t>(300 + (round * 977) % 4000));
        kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is read, or a save still under way could change
        // it during the check.
        waitpid(child, &status, 0);
        killed += WIFSIGNALED(status) ? 1 : 0;
        QJsonParseError error{};
        QJsonDocument::fromJson(readFile(path), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "the file is whole after kill " << round;
    }
    // Every child must have died by a signal; one that ended by itself would not have been
    // interrupted while saving.
    EXPECT_EQ(killed, 60);

    // What a killed save of an earlier version left, and what is the user's.
    for (const char* name : {"preferences.json.lock", "preferences.json.lock.rmlock",
             "preferences.json.lock.rmlock.rmlock.rmlock", "preferences.json.saving-Ab3dE9"})
        writeFile(folder + QLatin1Char('/') + QLatin1String(name), "left");
    // These two share their beginnings with the leftovers above, so a clean-up that matched only
    // ".lock" or ".saving-" as a prefix would delete them.
    writeFile(folder + QStringLiteral("/preferences.json.lockbox"), "mine");
    writeFile(folder + QStringLiteral("/preferences.json.saving-notes"), "mine too");
    {
        Preferences p(path);
        EXPECT_FALSE(p.keptAside().has_value());
        // The children count up from 0, so -1 cannot be a value one of them left. It is therefore
        // a real change that has to be saved, and reading it back proves this save arrived.
        p.setValue(key::prefixHoldOffMs, -1);
    }
    EXPECT_EQ(others(), (QStringList{"preferences.json.lockbox", "preferences.json.saving-notes"}));
    EXPECT_EQ(Preferences(path).intValue(key::prefixHoldOffMs), -1);
}

// A key changed by hand while the program runs stays when the program next
// writes another.
TEST_F(PreferencesTest, AHandEditMadeWhileRunningIsNotWrittenOver)
{
    writeFile(file(), R"({"hudTarget": "builtIn", "prefixHoldOffMs": 250})");
    Preferences p(file());
    // Changes the file behind the store, which still holds what it read before. The next write
    // must start from the file as it is now and put only its own key into it, or "active" and
    // debugLiveCaptions would be lost.
    writeFile(file(), R"({"hudTarget": "active", "prefixHoldOffMs": 250, "debugLiveCaptions": true})");
    p.setValue(key::prefixHoldOffMs, 400);
    const QJsonObject written = QJsonDocument::fromJson(readFile(file())).object();
    EXPECT_EQ(written.value(key::hudTarget).toString(), "active");
    EXPECT_TRUE(written.value(key::debugLiveCaptions).toBool());
    EXPECT_EQ(written.value(key::prefixHoldOffMs).toInt(), 400);
    // The store takes the edit over in memory too, so later reads agree with the file.
    EXPECT_EQ(p.stringValue(key::hudTarget), QStringLiteral("active"));
}

TEST_F(PreferencesTest, AHandEditThatIsNoLongerJsonIsKeptBeforeAChangeReplacesIt)
{
    writeFile(file(), R"({"hudTarget": "builtIn"})");
    Preferences p(file());
    // The closing brace is missing, as in an edit saved half done. It cannot be merged, so its
    // exact bytes must be kept before the file is replaced.
    const QByteArray edit = R"({"hudTarget": "active", "prefixHoldOffMs": 4)";
    writeFile(file(), edit);
    p.setValue(key::prefixHoldOffMs, 400);
    // Guards the uses of the optional below. The copy is reported by keptEdit() and named
    // ".changed-", apart from the ".corrupted-" copies made when a store first reads its file.
    ASSERT_TRUE(p.keptEdit());
    EXPECT_TRUE(QFileInfo(*p.keptEdit()).fileName().startsWith(QStringLiteral("preferences.json.changed-")))
        << p.keptEdit()->toStdString();
    EXPECT_EQ(readFile(*p.keptEdit()), edit);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(file())).object().value(key::prefixHoldOffMs).toInt(), 400);
    EXPECT_TRUE(p.saveProblem().isEmpty());
}

// The switch moved, but the change is not on disk: the store says why, once
// per change of reason, and stops saying so once a write succeeds.
TEST_F(PreferencesTest, AChangeThatCannotBeWrittenSaysWhyUntilOneIs)
{
    // obstruct() puts the obstacle in place and returns an owner whose destruction takes it away.
    // The void pointer lets guards of different types share one table.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> obstruct;
        const char* reason;
    };
    const Case cases[] = {
        {"a full disk", [] { return std::make_shared<test::FileSizeLimit>(8); }, "the disk is full"},
        {"a read-only folder", [&] { return std::make_shared<test::ReadOnlyFolder>(QFileInfo(file()).absolutePath()); },
            "permission denied"},
        {"a folder in its place",
            [&] {
                QFile::remove(file());
                QDir().mkpath(file());
                // A shared_ptr given a deleter calls it even when the pointer is null, so this
                // serves as a plain "run at the end of the scope".
                return std::shared_ptr<void>(nullptr, [&](void*) { QDir(file()).removeRecursively(); });
            },
            "it is a folder"},
    };
    int value = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the folder and the file before the obstacle comes, so that loading succeeds and
        // only the saving is blocked.
        writeFile(file(), R"({"prefixHoldOffMs": 250})");
        Preferences p(file());
        int told = 0;
        QObject::connect(&p, &Preferences::saveProblemChanged, [&] { ++told; });
        {
            const auto obstruction = c.obstruct();
            // Two different values, so both calls try to save and fail. The reason stays the same,
            // and only one signal may come of it.
            p.setValue(key::prefixHoldOffMs, ++value);
            p.setValue(key::prefixHoldOffMs, ++value);
        }
        EXPECT_TRUE(p.saveProblem().contains(QString::fromUtf8(c.reason))) << p.saveProblem().toStdString();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(p.intValue(key::prefixHoldOffMs), value) << "the change holds while the program runs";

        // The obstacle went with the block above, so this write succeeds. Clearing the problem is
        // a change as well and brings the signal count to 2.
        p.setValue(key::prefixHoldOffMs, ++value);
        EXPECT_TRUE(p.saveProblem().isEmpty()) << p.saveProblem().toStdString();
        EXPECT_EQ(told, 2);
        EXPECT_EQ(QJsonDocument::fromJson(readFile(file())).object().value(key::prefixHoldOffMs).toInt(), value);
    }
}

TEST_F(PreferencesTest, WhatIsNotAFileIsLeftAsItIsAndChangesAreNotWrittenThroughIt)
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    for (const test::SpecialFile& special : test::specialFiles()) {
        SCOPED_TRACE(special.name);
        // Takes away what the previous round planted, so that plant() finds the name free.
        QFile::remove(file());
        ASSERT_TRUE(special.plant(file(), sandbox.path(QString())));
        // Describes what stands at the path before the store touches it; the same description
        // afterwards shows it was neither replaced nor altered.
        const QString before = test::standing(file());
        std::unique_ptr<Preferences> p;
        // Opening something that is not an ordinary file can block for good, so the store is built
        // under a time limit of five seconds. The pointer is declared outside because the store
        // must outlive the lambda that creates it.
        ASSERT_TRUE(test::endsWithin(std::chrono::seconds(5), file(), [&] {
            p = std::make_unique<Preferences>(file());
        })) << "the read never ended";
        // Said from the start, before any change fails.
        EXPECT_TRUE(p->saveProblem().contains(QString::fromUtf8(special.reason))) << p->saveProblem().toStdString();
        EXPECT_FALSE(p->keptAside());
        p->setValue(key::prefixHoldOffMs, 400);
        // The change still holds in memory, although it cannot reach the disk.
        EXPECT_EQ(p->intValue(key::prefixHoldOffMs), 400);
        EXPECT_TRUE(p->saveProblem().contains(file())) << p->saveProblem().toStdString();
        EXPECT_EQ(test::standing(file()), before);
        EXPECT_FALSE(QFileInfo::exists(sandbox.path(QStringLiteral("drive"))));
    }
}

TEST_F(PreferencesTest, AFileFarLargerThanAnyPreferencesIsSetAsideUnread)
{
    writeFile(file(), "{");
    // Grows the file to 1536 MiB, or 1,610,612,736 bytes. The kept copy must have the same size,
    // which shows that it was not cut short on the way.
    ASSERT_TRUE(QFile::resize(file(), qint64(1536) << 20));
    Preferences p(file());
    ASSERT_TRUE(p.keptAside());
    EXPECT_EQ(QFileInfo(*p.keptAside()).size(), qint64(1536) << 20);
    p.setValue(key::prefixHoldOffMs, 400);
    EXPECT_TRUE(p.saveProblem().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(readFile(file())).object().value(key::prefixHoldOffMs).toInt(), 400);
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
        // Only the object holds the key. The other file simply has no values and is not taken for
        // a damaged one.
        EXPECT_EQ(p.contains(key::hudTarget), !bytes.isEmpty());
    }
}

TEST_F(PreferencesTest, TheDefaultFileLivesBelowTheConfigHome)
{
    {
        // Without a path the store chooses its own place, and the check below finds the file
        // there. The block ends this store before the file is read.
        Preferences p;
        p.setValue(key::hasCompletedOnboarding, true);
    }
    const QString expected = sandbox.configHome() + "/Parlomatic/preferences.json";
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(expected)).object().value(key::hasCompletedOnboarding).toBool());

    // Asked for only after the file was written, so the shared store can find the value. Both
    // calls must give the same object, not two stores on one file.
    Preferences& shared = Preferences::shared();
    EXPECT_EQ(&shared, &Preferences::shared());
    EXPECT_TRUE(shared.storedBool(key::hasCompletedOnboarding));
}

} // namespace
} // namespace pm
