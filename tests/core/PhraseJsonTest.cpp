/*
 * Pins down the JSON form of a phrase list by running PhraseJson::encode and PhraseJson::decode
 * against fixed text and against each other. Small builders supply the material: some give phrases
 * in memory, some give file bytes with just one part varied, and one gives macros of a chosen
 * depth. The tests cover exact bytes, round trips, tolerated variations, and input or values that
 * must raise JsonFormatError. The last two read the README and hold its examples and key table to
 * what the code accepts. The tests share only these builders and constants, so they can run in any
 * order.
 */
#include "core/Commands.h"
#include "core/KeyTable.h"
#include "core/PhraseJson.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace pm;

namespace {

// Compared byte for byte with the encoder's output, so the layout is part of the expectation:
// two-space indents, a space on both sides of each colon, keys in alphabetical order, an
// upper-case id and no newline after the closing bracket. Reformatting this literal breaks
// WorkedExampleByteForByte.
const char* const workedExample = R"([
  {
    "action" : {
      "shortcut" : {
        "_0" : {
          "keyCode" : 20,
          "modifiers" : 9
        }
      }
    },
    "completion" : {
      "systemSound" : {
        "name" : "Glass"
      }
    },
    "cooldownSeconds" : 2,
    "createdAt" : "2025-01-31T09:15:02Z",
    "enabled" : true,
    "id" : "5C1A9E3B-7D24-4F8A-B6E0-93D2C4A1F078",
    "postLaunchDelayMs" : 300,
    "trigger" : "take screenshot"
  }
])";

// The same instant, in UTC, as the createdAt text in workedExample and in both file builders;
// change one and the others must follow.
QDateTime created() { return QDateTime(QDate(2025, 1, 31), QTime(9, 15, 2), Qt::UTC); }

// The in-memory twin of workedExample. The id is in lower case here and in upper case there: QUuid
// holds a value rather than text, so both spellings compare equal.
Phrase screenshotPhrase()
{
    return Phrase::make(QUuid::fromString(QStringLiteral("5c1a9e3b-7d24-4f8a-b6e0-93d2c4a1f078")),
        QStringLiteral("take screenshot"), Action::shortcut(20, ModifierSet(9)), true, 2, 300, created(),
        PhraseCompletion::systemSound(QStringLiteral("Glass")));
}

// Leaving c out clears the completion instead of keeping the "Glass" sound of screenshotPhrase(),
// so a test that wants one must pass it.
Phrase withAction(Action a, std::optional<PhraseCompletion> c = std::nullopt)
{
    Phrase p = screenshotPhrase();
    p.action = std::move(a);
    p.completion = std::move(c);
    return p;
}

// A phrase object around an action object given as JSON text.
QByteArray fileWithAction(const char* action)
{
    // The action text is pasted in unchecked, so it may be invalid on purpose. The other fields
    // are well formed, which lets a JsonFormatError be put down to the action alone.
    return QByteArray(R"([{"action":)") + action
        + R"(,"cooldownSeconds":1,"createdAt":"2025-01-31T09:15:02Z","enabled":true,)"
          R"("id":"5C1A9E3B-7D24-4F8A-B6E0-93D2C4A1F078","postLaunchDelayMs":0,"trigger":"t"}])";
}

// A whole phrase object with one field's JSON text replaced (or dropped when null).
QByteArray fileWithField(const char* key, const char* value)
{
    struct Field {
        const char* key;
        const char* value;
    };
    // Valid defaults for the required fields, written in this order. The optional completion is
    // not among them and is appended after the loop when a test names it.
    const Field fields[] = {
        {"action", R"({"toggleMute":{}})"},
        {"cooldownSeconds", "1"},
        {"createdAt", R"("2025-01-31T09:15:02Z")"},
        {"enabled", "true"},
        {"id", R"("5C1A9E3B-7D24-4F8A-B6E0-93D2C4A1F078")"},
        {"postLaunchDelayMs", "0"},
        {"trigger", R"("t")"},
    };
    QByteArray out = "[{";
    bool first = true;
    for (const Field& f : fields) {
        // A null pointer leaves the matching field out, while the text "null" writes a JSON null.
        // So ("id", nullptr) gives an object without an id, and ("trigger", "null") gives
        // "trigger":null.
        const char* v = qstrcmp(f.key, key) == 0 ? value : f.value;
        if (!v)
            continue;
        // first turns false only once a field has been written, so dropping the leading one leaves
        // no stray comma.
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += f.key;
        out += "\":";
        out += v;
    }
    // completion has to come with a non-null value here, since this branch writes the key in any
    // case. To get a phrase without one, name another field.
    if (qstrcmp(key, "completion") == 0) {
        out += ",\"completion\":";
        out += value;
    }
    return out + "}]";
}

// The wait counts as the first level, so nested(1) is a bare wait and nested(3) is a macro in a
// macro around a wait: depth - 1 macros in all. NestingIsCappedOnBothSides counts levels in its
// JSON text the same way.
Action nested(int depth)
{
    Action a = Action::wait(1);
    for (int i = 1; i < depth; ++i)
        a = Action::macro({a});
    return a;
}

} // namespace

// Checks each direction against fixed text, because a round trip alone would still pass if writer
// and reader shared the same mistake about the format.
TEST(PhraseJson, WorkedExampleByteForByte)
{
    EXPECT_EQ(PhraseJson::encode({screenshotPhrase()}), QByteArray(workedExample));
    const QList<Phrase> read = PhraseJson::decode(workedExample);
    // ASSERT, not EXPECT: front() on an empty list is undefined, so the test has to stop here if
    // nothing was read.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.front(), screenshotPhrase());
}

// The cases strain the encoder: a zero key code, quotes, backslashes and a control character that
// need escaping, text outside ASCII and beyond the BMP, an empty macro, and nesting at exactly
// maxMacroDepth, the deepest that is allowed.
TEST(PhraseJson, RoundTripsEveryCase)
{
    const Phrase cases[] = {
        withAction(Action::shortcut(0, ModifierSet(1024))),
        withAction(Action::openApp(QStringLiteral("org.gnome.Nautilus"))),
        withAction(Action::openAppThenShortcut(QStringLiteral("org.gnome.Terminal"), {17, ModifierSet(1)})),
        withAction(Action::toggleMute()),
        withAction(Action::openSettings()),
        withAction(Action::openURL(QStringLiteral("https://example.org/a?b=\"c\"&d=\\e"))),
        withAction(Action::openFolder(QStringLiteral("~/Documents/\u00e9t\u00e9"), true)),
        withAction(Action::windowAction(WindowAction::prevDesktop)),
        withAction(Action::systemControl(SystemAction::hideFrontApp)),
        withAction(Action::appleScript(QStringLiteral("echo \"hi\"\n\tdone\x01"))),
        withAction(Action::runShortcut(QStringLiteral("Morning \U0001F305"))),
        withAction(Action::wait(std::numeric_limits<std::int64_t>::min())),
        withAction(Action::macro({})),
        withAction(Action::macro({Action::macro({Action::wait(5)}), Action::toggleMute()})),
        withAction(nested(maxMacroDepth)),
        withAction(Action::toggleMute(), PhraseCompletion::customSound(QStringLiteral("ding.aiff"))),
        withAction(Action::toggleMute(), PhraseCompletion::spoken(QStringLiteral("done"))),
        withAction(Action::toggleMute(), PhraseCompletion::spoken(QStringLiteral("done"), QString())),
        withAction(Action::toggleMute(), PhraseCompletion::spoken(QStringLiteral("done"), QStringLiteral("en-us"))),
    };
    for (const Phrase& p : cases) {
        Phrase q = p;
        q.cooldownSeconds = 0.1; // a number that needs its shortest exact form
        // 2^63 - 1 has no exact double, the nearest being 2^63, so this comes back unchanged only
        // if the integer is not carried through a double on the way.
        q.postLaunchDelayMs = std::numeric_limits<std::int64_t>::max();
        // Encoding p and q together also checks that a list of two keeps its order. The bytes go
        // into the failure messages below.
        const QByteArray bytes = PhraseJson::encode({p, q});
        const QList<Phrase> back = PhraseJson::decode(bytes);
        ASSERT_EQ(back.size(), 2) << bytes.constData();
        EXPECT_EQ(back[0], p) << bytes.constData();
        EXPECT_EQ(back[1], q) << bytes.constData();
    }
    // An empty list has no line break between its brackets, unlike a filled one.
    EXPECT_EQ(PhraseJson::encode({}), QByteArray("[]"));
    EXPECT_TRUE(PhraseJson::decode("[]").isEmpty());
}

// An absent optional is written as no key at all rather than as null. The searches cover the whole
// output, which works because nothing else in these phrases contains the words; new text in
// screenshotPhrase() must keep that true.
TEST(PhraseJson, AbsentOptionalsAreLeftOut)
{
    const QByteArray noCompletion = PhraseJson::encode({withAction(Action::toggleMute())});
    EXPECT_FALSE(noCompletion.contains("completion"));
    EXPECT_FALSE(noCompletion.contains("null"));
    const QByteArray noVoice
        = PhraseJson::encode({withAction(Action::toggleMute(), PhraseCompletion::spoken(QStringLiteral("x")))});
    EXPECT_FALSE(noVoice.contains("voiceID"));
}

// Marks how far the reader bends: unknown keys beside or inside a known case are passed over, and
// a null optional means the same as an absent one. An unknown key on its own is different, as
// {"launchRocket":{}} fails in FailuresFailTheWholeList.
TEST(PhraseJson, LenientWhereTheFormAllows)
{
    // 65535 is the largest key code accepted, since 65536 is refused in FailuresFailTheWholeList.
    // The modifier value 1024 has to survive as it stands instead of being masked off.
    struct Case {
        const char* name;
        QByteArray file;
        Action action;
    } cases[] = {
        {"extra key beside the case", fileWithAction(R"({"toggleMute":{},"colour":"red"})"), Action::toggleMute()},
        {"anything inside toggleMute", fileWithAction(R"({"toggleMute":{"x":[1,2]}})"), Action::toggleMute()},
        {"modifiers with unnamed bits", fileWithAction(R"({"shortcut":{"_0":{"keyCode":65535,"modifiers":1024}}})"),
            Action::shortcut(65535, ModifierSet(1024))},
        {"empty macro", fileWithAction(R"({"macro":{"steps":[]}})"), Action::macro({})},
    };
    for (const auto& c : cases) {
        const QList<Phrase> read = PhraseJson::decode(c.file);
        ASSERT_EQ(read.size(), 1) << c.name;
        EXPECT_EQ(read.front().action, c.action) << c.name;
    }

    // Null is fine here only because completion is optional; the same null on the required trigger
    // fails the list.
    const QList<Phrase> nullCompletion = PhraseJson::decode(fileWithField("completion", "null"));
    ASSERT_EQ(nullCompletion.size(), 1);
    EXPECT_FALSE(nullCompletion.front().completion.has_value());

    const QList<Phrase> nullVoice
        = PhraseJson::decode(fileWithField("completion", R"({"spoken":{"text":"x","voiceID":null}})"));
    ASSERT_EQ(nullVoice.size(), 1);
    EXPECT_EQ(nullVoice.front().completion, PhraseCompletion::spoken(QStringLiteral("x")));

    // Ids are read in either case, although workedExample shows that they are written in upper
    // case.
    const QList<Phrase> lowerId = PhraseJson::decode(fileWithField("id", R"("5c1a9e3b-7d24-4f8a-b6e0-93d2c4a1f078")"));
    ASSERT_EQ(lowerId.size(), 1);
    EXPECT_EQ(lowerId.front().id, screenshotPhrase().id);

    // 10:15:02 at +01:00 is 09:15:02 in UTC. QDateTime compares instants, so this holds whether or
    // not the reader keeps the offset.
    const QList<Phrase> offset = PhraseJson::decode(fileWithField("createdAt", R"("2025-01-31T10:15:02+01:00")"));
    ASSERT_EQ(offset.size(), 1);
    EXPECT_EQ(offset.front().createdAt, created());
}

// Each file is wrong in one way, and decode() must throw instead of skipping the phrase or filling
// in a default.
TEST(PhraseJson, FailuresFailTheWholeList)
{
    // Some entries sit just past a limit: 9223372036854775808 is one more than the largest signed
    // 64-bit integer, and 65536 is one more than fits in 16 bits. 1e400 is far above the largest
    // double, about 1.8e308, so it would turn into infinity.
    struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"not JSON", "[{"},
        {"empty file", ""},
        {"not an array", "{}"},
        {"element not an object", "[1]"},
        {"missing id", fileWithField("id", nullptr)},
        {"null trigger", fileWithField("trigger", "null")},
        {"enabled as number", fileWithField("enabled", "1")},
        {"cooldown as string", fileWithField("cooldownSeconds", R"("2")")},
        {"cooldown overflowing to infinity", fileWithField("cooldownSeconds", "1e400")},
        {"delay with a fraction", fileWithField("postLaunchDelayMs", "1.5")},
        {"delay beyond 64 bits", fileWithField("postLaunchDelayMs", "9223372036854775808")},
        {"id with braces", fileWithField("id", R"("{5C1A9E3B-7D24-4F8A-B6E0-93D2C4A1F078}")")},
        {"id too short", fileWithField("id", R"("5C1A9E3B-7D24-4F8A-B6E0-93D2C4A1F07")")},
        {"date with fraction", fileWithField("createdAt", R"("2025-01-31T09:15:02.5Z")")},
        {"date without zone", fileWithField("createdAt", R"("2025-01-31T09:15:02")")},
        {"date out of range", fileWithField("createdAt", R"("2025-02-30T09:15:02Z")")},
        {"completion of unknown case", fileWithField("completion", R"({"beep":{}})")},
        {"spoken without text", fileWithField("completion", R"({"spoken":{}})")},
        {"empty action", fileWithAction("{}")},
        {"two cases", fileWithAction(R"({"toggleMute":{},"openSettings":{}})")},
        {"only unknown keys", fileWithAction(R"({"launchRocket":{}})")},
        {"case value not an object", fileWithAction(R"({"toggleMute":true})")},
        {"capitalised window command", fileWithAction(R"({"windowAction":{"_0":"MissionControl"}})")},
        {"unknown system control", fileWithAction(R"({"systemControl":{"_0":"selfDestruct"}})")},
        {"keyCode too large", fileWithAction(R"({"shortcut":{"_0":{"keyCode":65536,"modifiers":0}}})")},
        {"keyCode negative", fileWithAction(R"({"shortcut":{"_0":{"keyCode":-1,"modifiers":0}}})")},
        {"modifiers as array", fileWithAction(R"({"shortcut":{"_0":{"keyCode":1,"modifiers":[1]}}})")},
        {"steps not an array", fileWithAction(R"({"macro":{"steps":{}}})")},
        {"bad step deep inside", fileWithAction(R"({"macro":{"steps":[{"macro":{"steps":[{"wait":{}}]}}]}})")},
    };
    // EXPECT rather than ASSERT, so one run names every case that was let through.
    for (const auto& c : cases)
        EXPECT_THROW(PhraseJson::decode(c.file), JsonFormatError) << c.name;

    // Checks only the wording of the message. The loop above already demands a throw for this same
    // file, so the try block needs no failure of its own.
    try {
        PhraseJson::decode(fileWithAction(R"({"toggleMute":{},"openSettings":{}})"));
    } catch (const JsonFormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
    }
}

// The bad phrase comes last, so ninety-nine good ones stand before it, and even those must not be
// returned.
TEST(PhraseJson, OneBadPhraseAmongGoodOnesYieldsNothing)
{
    QList<Phrase> many;
    for (int i = 0; i < 100; ++i)
        many.append(withAction(Action::systemControl(SystemAction::volumeUp)));
    QByteArray bytes = PhraseJson::encode(many);
    // lastIndexOf() picks the hundredth phrase. The replacement has the same eight letters and
    // differs only in case, which keeps the JSON well formed but makes the command name unknown.
    bytes.replace(bytes.lastIndexOf("volumeUp"), 8, "volumeUP");
    EXPECT_THROW(PhraseJson::decode(bytes), JsonFormatError);
}

// RoundTripsEveryCase covers nesting at the limit itself and this test covers one level more, so
// together they fix the boundary exactly.
TEST(PhraseJson, NestingIsCappedOnBothSides)
{
    EXPECT_THROW(PhraseJson::encode({withAction(nested(maxMacroDepth + 1))}), JsonFormatError);

    // A file nested far deeper than any real macro fails cleanly instead of
    // exhausting the stack.
    for (int depth : {maxMacroDepth + 1, 5000, 200000}) {
        // Put together as text because encode() refuses to write such depths. Depth 3 gives two
        // macro openings, one wait and two closings, the same levels as nested(3).
        QByteArray action;
        for (int i = 0; i < depth - 1; ++i)
            action += R"({"macro":{"steps":[)";
        action += R"({"wait":{"ms":1}})";
        for (int i = 0; i < depth - 1; ++i)
            action += "]}}";
        EXPECT_THROW(PhraseJson::decode(fileWithAction(action.constData())), JsonFormatError) << depth;
    }
}

// JSON has no notation for infinity or NaN, so the writer must refuse these values before they end
// up in a file that cannot be read back.
TEST(PhraseJson, NonFiniteCooldownCannotBeWritten)
{
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::quiet_NaN()}) {
        Phrase p = screenshotPhrase();
        p.cooldownSeconds = bad;
        EXPECT_THROW(PhraseJson::encode({p}), JsonFormatError);
    }
}

TEST(PhraseJson, DatesTheReaderCouldNotTakeBackAreNotWritten)
{
    // A default QDateTime is invalid and has no date to write, and the year 10000 needs five
    // digits where the date form has four.
    for (const QDateTime& bad : {QDateTime(), QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)}) {
        Phrase p = screenshotPhrase();
        p.createdAt = bad;
        EXPECT_THROW(PhraseJson::encode({p}), JsonFormatError);
    }
    // Year 1 is legal but has to be padded to four digits, so this makes sure that small years are
    // not refused along with the bad ones.
    Phrase early = screenshotPhrase();
    early.createdAt = QDateTime(QDate(1, 2, 3), QTime(4, 5, 6), Qt::UTC);
    EXPECT_EQ(PhraseJson::decode(PhraseJson::encode({early})).front(), early);
}

// A "\ud800" escape decodes to a lone surrogate that no save can write back
// as it was ("?" in UTF-8): refused in every text field, on both sides.
TEST(PhraseJson, LoneSurrogatesAreRefusedInEveryText)
{
    struct Case {
        const char* name;
        QByteArray file;
    } files[] = {
        {"trigger, high half", fileWithField("trigger", R"("a\ud800")")},
        {"trigger, low half", fileWithField("trigger", R"("\udc00")")},
        {"trigger, halves reversed", fileWithField("trigger", R"("\ude00\ud83d")")},
        {"id", fileWithField("id", R"("\ud800C1A9E3B-7D24-4F8A-B6E0-93D2C4A1F078")")},
        {"createdAt", fileWithField("createdAt", R"("2025-01-31T09:15:0\ud800")")},
        {"app", fileWithAction(R"({"openApp":{"bundleID":"org.\ud800"}})")},
        {"app then shortcut",
            fileWithAction(R"({"openAppThenShortcut":{"bundleID":"\udfff","shortcut":{"keyCode":1,"modifiers":0}}})")},
        {"url", fileWithAction(R"({"openURL":{"url":"https://example.org/\ud800"}})")},
        {"folder", fileWithAction(R"({"openFolder":{"path":"/tmp/\ud800","reveal":false}})")},
        {"window command", fileWithAction(R"({"windowAction":{"_0":"\ud800"}})")},
        {"script source", fileWithAction(R"({"appleScript":{"source":"echo \ud800"}})")},
        {"shortcut name", fileWithAction(R"({"runShortcut":{"name":"\ud800"}})")},
        {"inside a macro", fileWithAction(R"({"macro":{"steps":[{"openURL":{"url":"\ud800"}}]}})")},
        {"sound name", fileWithField("completion", R"({"systemSound":{"name":"\ud800"}})")},
        {"sound file", fileWithField("completion", R"({"customSound":{"filename":"\ud800.wav"}})")},
        {"spoken text", fileWithField("completion", R"({"spoken":{"text":"\ud800"}})")},
        {"voice", fileWithField("completion", R"({"spoken":{"text":"x","voiceID":"\ud800"}})")},
    };
    for (const auto& c : files)
        EXPECT_THROW(PhraseJson::decode(c.file), JsonFormatError) << c.name;

    // A whole pair is one character and comes back exactly.
    const QList<Phrase> pair = PhraseJson::decode(fileWithField("trigger", R"("sun \ud83c\udf05")"));
    // The high half gives 0x3c * 0x400 = 0xf000 and the low half 0x305; with 0x10000 added that is
    // U+1F305, the character expected below.
    ASSERT_EQ(pair.size(), 1);
    EXPECT_EQ(pair.front().trigger, QStringLiteral("sun \U0001F305"));
    EXPECT_EQ(PhraseJson::decode(PhraseJson::encode(pair)), pair);

    const QString lone = QStringLiteral("a") + QChar(0xd800);
    Phrase trigger = screenshotPhrase();
    trigger.trigger = lone;
    // These phrases are made in memory and never pass through the reader, so the writer has to
    // check their text itself. The macro entry shows that the check reaches nested steps.
    const std::pair<const char*, Phrase> written[] = {
        {"trigger", trigger},
        {"url", withAction(Action::openURL(lone))},
        {"folder", withAction(Action::openFolder(lone, true))},
        {"script source", withAction(Action::appleScript(lone))},
        {"inside a macro", withAction(Action::macro({Action::openApp(lone)}))},
        {"sound file", withAction(Action::toggleMute(), PhraseCompletion::customSound(lone))},
        {"voice", withAction(Action::toggleMute(), PhraseCompletion::spoken(QStringLiteral("x"), lone))},
    };
    for (const auto& [name, p] : written)
        EXPECT_THROW(PhraseJson::encode({p}), JsonFormatError) << name;
}

namespace {

// The README's "Phrase file" section: until the editor exists it is how
// users write phrases, so what it shows must load and cover every form.
QString readmePhraseSection()
{
    // An unreadable file and a missing heading both give an empty string, which the callers turn
    // into a failure: one asserts that the section is not empty, the other that the key table is
    // found in it.
    QFile f(QStringLiteral(PARLOMATIC_README));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // The newlines and the single space are part of the search, so neither a mention in running
    // text nor a "### Phrase file" subheading matches.
    const qsizetype start = text.indexOf(QLatin1String("\n## Phrase file\n"));
    if (start < 0)
        return {};
    // Searching from start + 1 steps over the section's own heading, which would otherwise match
    // at once. Subheadings do not end the section, as "\n### " does not contain "\n## ". If no
    // heading follows, the length -1 makes mid() take the rest of the file.
    const qsizetype end = text.indexOf(QLatin1String("\n## "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// Goes down into macro steps at any depth, so a kind that is shown only inside a macro counts as
// well.
void collectKinds(const Action& a, std::set<std::size_t>& kinds)
{
    kinds.insert(a.value.index());
    if (const auto* m = a.as<actions::Macro>())
        for (const Action& step : m->steps)
            collectKinds(step, kinds);
}

} // namespace

// Gathers the action kinds from the fenced JSON examples and compares their number with the
// alternatives of the variant, so a newly added kind fails here until the README shows it.
TEST(PhraseJson, EveryExampleOfTheReadmeLoadsAndEveryActionKindIsShown)
{
    const QString section = readmePhraseSection();
    ASSERT_FALSE(section.isEmpty()) << "no \"## Phrase file\" section in " PARLOMATIC_README;

    std::set<std::size_t> kinds;
    int blocks = 0;
    // The lazy match stops at the first closing fence, which keeps neighbouring blocks apart, and
    // the option lets the dot run across lines.
    static const QRegularExpression fenced(
        QStringLiteral("```json\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = fenced.globalMatch(section); it.hasNext();) {
        const QByteArray text = it.next().captured(1).toUtf8();
        SCOPED_TRACE(text.toStdString());
        ++blocks;
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        ASSERT_TRUE(doc.isArray() || doc.isObject()) << "not JSON";
        // An array is already a whole file. An object with a trigger is a phrase and needs only
        // brackets around it; any other object is taken as a bare action and gets a phrase built
        // around it.
        QByteArray file = text;
        if (doc.isObject())
            file
                = doc.object().contains(QLatin1String("trigger")) ? "[" + text + "]" : fileWithAction(text.constData());
        // An example that decode() refuses is reported and the loop goes on, with the trace above
        // adding its text to the message.
        try {
            for (const Phrase& p : PhraseJson::decode(file))
                collectKinds(p.action, kinds);
        } catch (const JsonFormatError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GE(blocks, 14);
    // The set holds distinct variant indices, so reaching the number of alternatives means that
    // each was seen at least once.
    EXPECT_EQ(kinds.size(), std::variant_size_v<Action::Value>) << "an action kind has no example";

    // The completions are shown inline.
    static const QRegularExpression inline_(QStringLiteral("`(\\{\"(systemSound|customSound|spoken)\".*?\\})`"));
    // The lazy pattern ends at the first closing brace that is followed by a backquote, so braces
    // nested in the example stay part of it.
    int completions = 0;
    for (auto it = inline_.globalMatch(section); it.hasNext();) {
        const QByteArray text = it.next().captured(1).toUtf8();
        SCOPED_TRACE(text.toStdString());
        ++completions;
        try {
            const QList<Phrase> loaded = PhraseJson::decode(fileWithField("completion", text.constData()));
            EXPECT_TRUE(loaded.size() == 1 && loaded[0].completion.has_value());
        } catch (const JsonFormatError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The count is exact, so an inline example added to the section means raising it here.
    EXPECT_EQ(completions, 3);

    // The backquotes are part of the search, so a name does not count as shown merely because it
    // occurs inside a longer word.
    for (WindowAction a : allWindowActions())
        EXPECT_TRUE(section.contains(QLatin1Char('`') + rawValue(a) + QLatin1Char('`'))) << rawValue(a).toStdString();
    for (SystemAction a : allSystemActions())
        EXPECT_TRUE(section.contains(QLatin1Char('`') + rawValue(a) + QLatin1Char('`'))) << rawValue(a).toStdString();
}

// Titles, labels, codes and their order must all agree with keyGroups(), so a change to the key
// list has to be made in the README too.
TEST(PhraseJson, TheReadmesKeyTableIsTheKeyTable)
{
    const QString section = readmePhraseSection();
    static const QRegularExpression fenced(
        QStringLiteral("```text\n(Letters .*?)```"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch block = fenced.match(section);
    ASSERT_TRUE(block.hasMatch()) << "no key table in the README's phrase file section";

    // "Group  label code  label code ...", continued on lines that start blank.
    std::vector<std::pair<QString, std::vector<std::string>>> groups;
    for (const QString& line : block.captured(1).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line that starts with text opens a group and gives up its first token as the title; a
        // line that starts blank adds to the group before it. Since tokens are split at spaces,
        // neither a title nor a label may contain one.
        QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!line.startsWith(QLatin1Char(' ')))
            groups.push_back({tokens.takeFirst(), {}});
        ASSERT_FALSE(groups.empty());
        // Labels and codes come in pairs, and an even count also keeps tokens[i + 1] in range
        // below.
        ASSERT_EQ(tokens.size() % 2, 0) << line.toStdString();
        for (qsizetype i = 0; i < tokens.size(); i += 2)
            groups.back().second.push_back(QString(tokens[i] + QLatin1Char(' ') + tokens[i + 1]).toStdString());
    }

    const auto expected = keyGroups();
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(expected[g].title.toStdString());
        EXPECT_EQ(groups[g].first.toStdString(), expected[g].title.toStdString());
        std::vector<std::string> keys;
        // Rebuilds the "label code" form made by the parsing above, as std::string so that a
        // mismatch prints as readable text.
        for (const KeyOption& k : expected[g].options)
            keys.push_back(QStringLiteral("%1 %2").arg(k.label).arg(k.code).toStdString());
        EXPECT_EQ(groups[g].second, keys);
    }
}
