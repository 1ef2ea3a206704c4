/*
 * Converts phrase lists to JSON bytes and back. On the way out, encode feeds a small streaming
 * Writer that tracks nesting, commas and indentation while recursive helpers supply the keys in
 * sorted order. On the way in, Qt parses the bytes into a tree, and recursive readers check types,
 * ranges and text before building the values. Both directions name an action or completion by one
 * key whose value is an object with its fields, so the two sides must change together. A bad value
 * throws JsonFormatError and ends the whole call without a partial result.
 */
#include "core/PhraseJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace pm::PhraseJson {
namespace {

// ---- writing -------------------------------------------------------------
// Our own small writer, so the layout is fixed: two-space indent, " : "
// between key and value, keys in the order given (callers pass them sorted).

class Writer {
public:
    // Each begin call needs its matching end call, since close() takes off the innermost level
    // without testing that there is one.
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Lets element() place the comma and line break, then sets m_afterKey so that the value stays
    // on the key's line. Exactly one value must follow.
    void key(const char* k)
    {
        element();
        writeString(QString::fromLatin1(k));
        m_out += " : ";
        m_afterKey = true;
    }
    void string(const QString& s)
    {
        element();
        writeString(s);
    }
    void boolean(bool b)
    {
        element();
        m_out += b ? "true" : "false";
    }
    void integer(long long v)
    {
        element();
        m_out += QByteArray::number(v);
    }
    void real(double v)
    {
        // JSON has no notation for infinity or NaN, so the value is refused before anything is
        // written for it.
        if (!std::isfinite(v))
            throw JsonFormatError("A cooldown that is not a finite number cannot be saved.");
        element();
        std::array<char, 64> buf{};
        // Without a precision, to_chars gives the shortest digits that read back as the same
        // double, whatever the locale: 2.0 becomes 2 and 0.1 stays 0.1. That takes at most 24
        // characters, so the buffer is large enough.
        auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
        m_out.append(buf.data(), end - buf.data());
    }
    // Moves the buffer out, so it is called once, after the outermost container is closed.
    QByteArray take() { return std::move(m_out); }

private:
    struct Level {
        char closer;
        // Set by the first element; decides whether the next one needs a comma and whether the
        // closing bracket gets its own line.
        bool hasElements = false;
    };

    // Runs before every key and every value. A value right after its key needs no separator, so
    // the flag is used up and nothing is written. Otherwise a comma is added if the level already
    // has an element, then a new line indented by two spaces per open level. Outside any container
    // nothing is added, so the outermost bracket starts the text.
    void element()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_levels.empty()) {
            if (m_levels.back().hasElements)
                m_out += ',';
            m_levels.back().hasElements = true;
            m_out += '\n';
            indent(m_levels.size());
        }
    }
    void open(char c)
    {
        element();
        m_out += c;
        m_levels.push_back({c == '{' ? '}' : ']'});
    }
    void close(char c)
    {
        // The level is popped before indenting, so the closing bracket lines up with the line that
        // opened the container. Without elements there is no line break, which gives [] or {}.
        const bool had = m_levels.back().hasElements;
        m_levels.pop_back();
        if (had) {
            m_out += '\n';
            indent(m_levels.size());
        }
        m_out += c;
    }
    void indent(std::size_t n) { m_out.append(QByteArray(static_cast<qsizetype>(n * 2), ' ')); }
    void writeString(const QString& s)
    {
        // toUtf8() would write a lone surrogate as "?", changing the value.
        if (!s.isValidUtf16())
            throw JsonFormatError("A text that is not valid Unicode cannot be saved.");
        m_out += '"';
        const QByteArray utf8 = s.toUtf8();
        const bool plain = std::none_of(utf8.begin(), utf8.end(), [](char ch) {
            // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for
            // control characters without this cast. With it, non-ASCII characters go out
            // unescaped.
            const auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == '"' || c == '\\';
        });
        if (plain) {
            m_out += utf8;
            m_out += '"';
            return;
        }
        for (char ch : utf8) {
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    m_out += buf;
                } else {
                    m_out += ch;
                }
            }
        }
        m_out += '"';
    }

    QByteArray m_out;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

void writeShortcut(Writer& w, const Shortcut& s)
{
    w.beginObject();
    w.key("keyCode");
    w.integer(s.keyCode);
    w.key("modifiers");
    w.integer(s.modifiers.rawValue);
    w.endObject();
}

void writeAction(Writer& w, const Action& action, int depth);

// Writes the case key and its payload object; writeAction has already opened the object around
// them. std::visit needs an overload for each alternative, so a new action type does not compile
// until it has one here. The keys must match actionCases, and the fields inside a payload are
// written in sorted order.
struct ActionWriter {
    Writer& w;
    // Nesting level of the action being written; the steps of a macro get one more.
    int depth;

    void operator()(const actions::ShortcutAction& a) const
    {
        w.key("shortcut");
        w.beginObject();
        w.key("_0");
        writeShortcut(w, a.shortcut);
        w.endObject();
    }
    void operator()(const actions::OpenApp& a) const
    {
        w.key("openApp");
        w.beginObject();
        w.key("bundleID");
        w.string(a.bundleID);
        w.endObject();
    }
    void operator()(const actions::OpenAppThenShortcut& a) const
    {
        w.key("openAppThenShortcut");
        w.beginObject();
        w.key("bundleID");
        w.string(a.bundleID);
        w.key("shortcut");
        writeShortcut(w, a.shortcut);
        w.endObject();
    }
    // Without fields an empty object is still written, because readAction requires an object under
    // the case key.
    void operator()(const actions::ToggleMute&) const
    {
        w.key("toggleMute");
        w.beginObject();
        w.endObject();
    }
    void operator()(const actions::OpenSettings&) const
    {
        w.key("openSettings");
        w.beginObject();
        w.endObject();
    }
    void operator()(const actions::OpenURL& a) const
    {
        w.key("openURL");
        w.beginObject();
        w.key("url");
        w.string(a.url);
        w.endObject();
    }
    void operator()(const actions::OpenFolder& a) const
    {
        w.key("openFolder");
        w.beginObject();
        w.key("path");
        w.string(a.path);
        w.key("reveal");
        w.boolean(a.reveal);
        w.endObject();
    }
    void operator()(const actions::Window& a) const
    {
        w.key("windowAction");
        w.beginObject();
        w.key("_0");
        w.string(rawValue(a.command));
        w.endObject();
    }
    void operator()(const actions::System& a) const
    {
        w.key("systemControl");
        w.beginObject();
        w.key("_0");
        w.string(rawValue(a.command));
        w.endObject();
    }
    void operator()(const actions::AppleScript& a) const
    {
        w.key("appleScript");
        w.beginObject();
        w.key("source");
        w.string(a.source);
        w.endObject();
    }
    void operator()(const actions::RunShortcut& a) const
    {
        w.key("runShortcut");
        w.beginObject();
        w.key("name");
        w.string(a.name);
        w.endObject();
    }
    void operator()(const actions::Wait& a) const
    {
        w.key("wait");
        w.beginObject();
        w.key("ms");
        w.integer(a.ms);
        w.endObject();
    }
    void operator()(const actions::Macro& a) const
    {
        w.key("macro");
        w.beginObject();
        w.key("steps");
        w.beginArray();
        for (const Action& step : a.steps)
            writeAction(w, step, depth + 1);
        w.endArray();
        w.endObject();
    }
};

// Wraps one action in its own object, as in {"openApp" : {"bundleID" : "..."}}, apart from the
// line breaks. Depth starts at 1, so a step of a top-level macro has depth 2. readAction applies
// the same limit, so nesting that can be saved can also be loaded.
void writeAction(Writer& w, const Action& action, int depth)
{
    if (depth > maxMacroDepth)
        throw JsonFormatError("Macros are nested too deeply to be saved.");
    w.beginObject();
    std::visit(ActionWriter{w, depth}, action.value);
    w.endObject();
}

void writeCompletion(Writer& w, const PhraseCompletion& c)
{
    w.beginObject();
    if (const auto* s = c.as<completions::SystemSound>()) {
        w.key("systemSound");
        w.beginObject();
        w.key("name");
        w.string(s->name);
        w.endObject();
    } else if (const auto* f = c.as<completions::CustomSound>()) {
        w.key("customSound");
        w.beginObject();
        w.key("filename");
        w.string(f->filename);
        w.endObject();
    } else if (const auto* p = c.as<completions::Spoken>()) {
        w.key("spoken");
        w.beginObject();
        w.key("text");
        w.string(p->text);
        // Left out rather than written as null; readCompletion takes a missing key as no voice.
        if (p->voiceID) {
            w.key("voiceID");
            w.string(*p->voiceID);
        }
        w.endObject();
    }
    w.endObject();
}

// ---- reading -------------------------------------------------------------

[[noreturn]] void fail(const QString& why) { throw JsonFormatError(why.toStdString()); }

// An absent key and a null value both fail, with separate messages. Keys that may be missing are
// therefore read with value() instead.
QJsonValue required(const QJsonObject& o, const char* key)
{
    const auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd())
        fail(QStringLiteral("Missing key \"%1\".").arg(QLatin1String(key)));
    if (it->isNull())
        fail(QStringLiteral("Null under key \"%1\".").arg(QLatin1String(key)));
    return *it;
}

// A "\ud800" escape decodes to a lone surrogate, which no save could write
// back as it was; such a text is refused like any other bad value.
QString validText(const QJsonValue& v, const char* key)
{
    // toString() gives an empty string for a value of another type, so callers test isString()
    // first.
    QString s = v.toString();
    if (!s.isValidUtf16())
        fail(QStringLiteral("The text under \"%1\" is not valid Unicode.").arg(QLatin1String(key)));
    return s;
}

QString requiredString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = required(o, key);
    if (!v.isString())
        fail(QStringLiteral("Expected a string under \"%1\".").arg(QLatin1String(key)));
    return validText(v, key);
}

bool requiredBool(const QJsonObject& o, const char* key)
{
    const QJsonValue v = required(o, key);
    // No conversion takes place: 0, 1 or "true" fail here.
    if (!v.isBool())
        fail(QStringLiteral("Expected a boolean under \"%1\".").arg(QLatin1String(key)));
    return v.toBool();
}

QJsonObject requiredObject(const QJsonObject& o, const char* key)
{
    const QJsonValue v = required(o, key);
    if (!v.isObject())
        fail(QStringLiteral("Expected an object under \"%1\".").arg(QLatin1String(key)));
    return v.toObject();
}

double requiredNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = required(o, key);
    if (!v.isDouble())
        fail(QStringLiteral("Expected a number under \"%1\".").arg(QLatin1String(key)));
    const double d = v.toDouble();
    // The same test as in Writer::real, so a number that loads can also be saved.
    if (!std::isfinite(d))
        fail(QStringLiteral("The number under \"%1\" is not finite.").arg(QLatin1String(key)));
    return d;
}

long long requiredInteger(const QJsonObject& o, const char* key, long long lo, long long hi)
{
    const QJsonValue v = required(o, key);
    if (!v.isDouble())
        fail(QStringLiteral("Expected an integer under \"%1\".").arg(QLatin1String(key)));
    // Integers that fit are held exactly; anything else (a fraction, an
    // out-of-range or non-finite number) has no exact 64-bit value.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    qint64 n = v.toInteger(sentinel);
    // The sentinel means that the number has no exact 64-bit value, but it is also a legal value
    // itself. The double tells the two apart: 1.5 and 9223372036854775808 differ from the minimum
    // and fail, while the minimum itself equals it and passes.
    if (n == sentinel) {
        const double d = v.toDouble();
        if (d != -9223372036854775808.0)
            fail(QStringLiteral("Expected an integer under \"%1\".").arg(QLatin1String(key)));
    }
    // Both bounds are inclusive; callers that accept any 64-bit value pass the full range.
    if (n < lo || n > hi)
        fail(QStringLiteral("The integer under \"%1\" is out of range.").arg(QLatin1String(key)));
    return n;
}

// Takes ASCII only, as digits() does; QChar::isDigit() would also accept digits of other scripts.
bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

QUuid parseUuid(const QString& s)
{
    // 8-4-4-4-12 hexadecimal digits with hyphens, nothing else (no braces).
    bool ok = s.size() == 36;
    // The size is tested first and the loop stops at the first mismatch, so s[i] stays inside the
    // text.
    for (qsizetype i = 0; ok && i < 36; ++i)
        ok = (i == 8 || i == 13 || i == 18 || i == 23) ? s[i] == QLatin1Char('-') : isHex(s[i]);
    if (!ok)
        fail(QStringLiteral("Malformed identifier."));
    // fromString() also takes a form with braces, so the layout has to be checked beforehand.
    return QUuid::fromString(s);
}

// Reads `count` decimal digits at `at`, or -1.
int digits(const QString& s, qsizetype at, int count)
{
    // The caller makes sure that at + count lies within s. A sign or a space gives -1, and "09"
    // gives 9.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t u = s[at + i].unicode();
        if (u < '0' || u > '9')
            return -1;
        value = value * 10 + (u - '0');
    }
    return value;
}

// An internet date and time to the second: 2025-01-31T09:15:02Z or with an
// offset such as +01:00; no fractional seconds.
QDateTime parseDate(const QString& s)
{
    const auto bad = [] { fail(QStringLiteral("Malformed date.")); };
    // A text ending in Z has 20 characters and one with an offset has 25. Fixing the length first
    // keeps every index used below in range.
    if (s.size() != 20 && s.size() != 25)
        bad();
    const auto at = [&](qsizetype i, char c) { return s[i] == QLatin1Char(c); };
    if (!at(4, '-') || !at(7, '-') || !at(10, 'T') || !at(13, ':') || !at(16, ':'))
        bad();
    // A month or day of -1 makes the date invalid, as does 30 February. A year of -1 is a real
    // year to QDate, so the test below looks at the year digits separately.
    const QDate date(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
    const int hh = digits(s, 11, 2), mm = digits(s, 14, 2), ss = digits(s, 17, 2);
    if (digits(s, 0, 4) < 0 || !date.isValid() || hh < 0 || mm < 0 || ss < 0 || hh > 23 || mm > 59 || ss > 59)
        bad();
    int offset = 0;
    if (s.size() == 20) {
        if (!at(19, 'Z'))
            bad();
    } else {
        const int oh = digits(s, 20, 2), om = digits(s, 23, 2);
        if ((!at(19, '+') && !at(19, '-')) || !at(22, ':') || oh < 0 || om < 0 || oh > 23 || om > 59)
            bad();
        // Positive east of UTC: +01:30 gives 5400 and -01:30 gives -5400.
        offset = (oh * 3600 + om * 60) * (at(19, '-') ? -1 : 1);
    }
    // The offset is subtracted to get from local time to UTC. For 1970-01-02T00:30:00+01:00 this
    // is 86400 + 1800 - 3600 = 84600, which is 1970-01-01T23:30:00Z.
    const qint64 secs = date.startOfDay(Qt::UTC).toSecsSinceEpoch() + hh * 3600 + mm * 60 + ss - offset;
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

Shortcut readShortcut(const QJsonObject& o)
{
    Shortcut s;
    // The range makes the cast lossless: 65535 passes and 65536 fails.
    s.keyCode = static_cast<std::uint16_t>(requiredInteger(o, "keyCode", 0, 65535));
    // The full 64-bit range is accepted, so bits without a named member survive loading.
    s.modifiers = ModifierSet(
        requiredInteger(o, "modifiers", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
    return s;
}

// Finds the one key of `o` that names a case; none or several is an error.
template <std::size_t N>
std::size_t caseKey(const QJsonObject& o, const std::array<const char*, N>& names)
{
    // N stands for not found and never reaches the caller, since a count other than 1 throws. Keys
    // outside names are ignored, but an object with both "wait" and "macro" counts 2 and fails.
    std::size_t found = N;
    int count = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (o.contains(QLatin1String(names[i]))) {
            found = i;
            ++count;
        }
    }
    if (count != 1)
        fail(QStringLiteral("Invalid number of keys found, expected one."));
    return found;
}

// The position of a name is its case label in readAction, so reordering or inserting names means
// renumbering the labels. The spelling must match the keys ActionWriter writes.
constexpr std::array<const char*, 13> actionCases{"shortcut", "openApp", "openAppThenShortcut", "toggleMute",
    "openSettings", "openURL", "openFolder", "windowAction", "systemControl", "appleScript", "runShortcut", "wait",
    "macro"};

Action readAction(const QJsonValue& value, int depth)
{
    // Tested before the value is looked at, so the recursion through macro steps stops at the
    // limit however deeply the file nests.
    if (depth > maxMacroDepth)
        fail(QStringLiteral("Macros are nested too deeply."));
    if (!value.isObject())
        fail(QStringLiteral("Expected an action object."));
    const QJsonObject o = value.toObject();
    const std::size_t c = caseKey(o, actionCases);
    const QJsonObject v = requiredObject(o, actionCases[c]);
    switch (c) {
    case 0:
        return Action::shortcut(readShortcut(requiredObject(v, "_0")));
    case 1:
        return Action::openApp(requiredString(v, "bundleID"));
    case 2:
        return Action::openAppThenShortcut(requiredString(v, "bundleID"), readShortcut(requiredObject(v, "shortcut")));
    case 3:
        return Action::toggleMute();
    case 4:
        return Action::openSettings();
    case 5:
        return Action::openURL(requiredString(v, "url"));
    case 6: {
        // Read ahead of the call because the order in which arguments are evaluated is not fixed;
        // a bad path is thus reported before a bad reveal.
        QString path = requiredString(v, "path");
        return Action::openFolder(std::move(path), requiredBool(v, "reveal"));
    }
    case 7: {
        // The text is what ActionWriter got from rawValue(). A word the lookup does not know fails
        // the whole file instead of dropping the action.
        const auto w = windowActionFromRaw(requiredString(v, "_0"));
        if (!w)
            fail(QStringLiteral("Unknown window command."));
        return Action::windowAction(*w);
    }
    case 8: {
        const auto s = systemActionFromRaw(requiredString(v, "_0"));
        if (!s)
            fail(QStringLiteral("Unknown system control."));
        return Action::systemControl(*s);
    }
    case 9:
        return Action::appleScript(requiredString(v, "source"));
    case 10:
        return Action::runShortcut(requiredString(v, "name"));
    case 11:
        return Action::wait(
            requiredInteger(v, "ms", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
    // Position 12, "macro". The array test is needed because toArray() turns any other type into
    // an empty array, which would load as a macro without steps. A real empty array is accepted.
    default: {
        const QJsonValue steps = required(v, "steps");
        if (!steps.isArray())
            fail(QStringLiteral("Expected an array under \"steps\"."));
        std::vector<Action> out;
        const QJsonArray array = steps.toArray();
        out.reserve(static_cast<std::size_t>(array.size()));
        for (const auto& step : array)
            out.push_back(readAction(step, depth + 1));
        return Action::macro(std::move(out));
    }
    }
}

// Works as actionCases does: the position selects the case in readCompletion, with "spoken" as the
// default.
constexpr std::array<const char*, 3> completionCases{"systemSound", "customSound", "spoken"};

PhraseCompletion readCompletion(const QJsonObject& o)
{
    const std::size_t c = caseKey(o, completionCases);
    const QJsonObject v = requiredObject(o, completionCases[c]);
    switch (c) {
    case 0:
        return PhraseCompletion::systemSound(requiredString(v, "name"));
    case 1:
        return PhraseCompletion::customSound(requiredString(v, "filename"));
    default: {
        std::optional<QString> voice;
        // value() gives undefined for a missing key. Missing and null both mean no voice, while
        // any other value that is not a string fails.
        const QJsonValue id = v.value(QLatin1String("voiceID"));
        if (!id.isUndefined() && !id.isNull()) {
            if (!id.isString())
                fail(QStringLiteral("Expected a string under \"voiceID\"."));
            voice = validText(id, "voiceID");
        }
        return PhraseCompletion::spoken(requiredString(v, "text"), voice);
    }
    }
}

// Reads the fields one after another, so when several are faulty the first one met here is
// reported. Unknown keys are ignored and are not written back by a later save.
Phrase readPhrase(const QJsonValue& value)
{
    if (!value.isObject())
        fail(QStringLiteral("Expected a phrase object."));
    const QJsonObject o = value.toObject();
    Phrase p;
    p.id = parseUuid(requiredString(o, "id"));
    p.trigger = requiredString(o, "trigger");
    // The outermost action has depth 1, as in encode; both must start from the same number for the
    // limits to agree.
    p.action = readAction(required(o, "action"), 1);
    p.enabled = requiredBool(o, "enabled");
    p.cooldownSeconds = requiredNumber(o, "cooldownSeconds");
    p.postLaunchDelayMs = requiredInteger(
        o, "postLaunchDelayMs", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    // parseDate already gives whole UTC seconds, so the rounding in Phrase::make is not needed
    // here.
    p.createdAt = parseDate(requiredString(o, "createdAt"));
    // Optional, so missing and null both leave the phrase without a completion.
    const QJsonValue completion = o.value(QLatin1String("completion"));
    if (!completion.isUndefined() && !completion.isNull()) {
        if (!completion.isObject())
            fail(QStringLiteral("Expected an object under \"completion\"."));
        p.completion = readCompletion(completion.toObject());
    }
    return p;
}

} // namespace

QString formatDate(const QDateTime& t)
{
    // Converted first, so that the year test sees the year that is printed: 9999-12-31T23:30:00 at
    // -01:00 is already in the year 10000 in UTC and is refused.
    const QDateTime u = t.toUTC();
    const QDate d = u.date();
    // The reader takes four-digit years only; anything else would make the
    // whole file unreadable later.
    if (!u.isValid() || d.year() < 0 || d.year() > 9999)
        throw JsonFormatError("A date outside the years 0000 to 9999 cannot be saved.");
    const QTime c = u.time();
    char buf[40];
    // Milliseconds are dropped, as parseDate takes no fraction: 09:15:02.750 is written as
    // 09:15:02Z.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), c.hour(), c.minute(),
        c.second());
    return QString::fromLatin1(buf);
}

// Writer does not sort, so the key() calls must stay in alphabetical order; "completion" comes
// before "cooldownSeconds" because m precedes o. An empty list gives [].
QByteArray encode(const QList<Phrase>& phrases)
{
    Writer w;
    w.beginArray();
    for (const Phrase& p : phrases) {
        w.beginObject();
        w.key("action");
        writeAction(w, p.action, 1);
        if (p.completion) {
            w.key("completion");
            writeCompletion(w, *p.completion);
        }
        w.key("cooldownSeconds");
        w.real(p.cooldownSeconds);
        w.key("createdAt");
        w.string(formatDate(p.createdAt));
        w.key("enabled");
        w.boolean(p.enabled);
        w.key("id");
        // toString() gives lower-case digits, hence toUpper(). parseUuid takes either case but
        // refuses braces.
        w.string(p.id.toString(QUuid::WithoutBraces).toUpper());
        w.key("postLaunchDelayMs");
        w.integer(p.postLaunchDelayMs);
        w.key("trigger");
        w.string(p.trigger);
        w.endObject();
    }
    w.endArray();
    return w.take();
}

// Empty input is a parse error, while [] gives an empty list. The phrases keep the order of the
// array.
QList<Phrase> decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("The phrase file is not JSON: %1.").arg(error.errorString()));
    // A single phrase object at the top level is valid JSON but is refused here.
    if (!doc.isArray())
        fail(QStringLiteral("The phrase file is not a JSON array."));
    QList<Phrase> out;
    const QJsonArray array = doc.array();
    out.reserve(array.size());
    for (const auto& v : array)
        out.append(readPhrase(v));
    return out;
}

} // namespace pm::PhraseJson
