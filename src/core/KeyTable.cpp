/*
 * Builds the fixed table of pickable keys on first use and serves it whole, by group, or by code
 * lookup. The rows are joined into one vector, and the group spans are views into it, so table()
 * must finish the vector before it cuts the spans.
 */
#include "core/KeyTable.h"

#include <QHashFunctions>

#include <array>
#include <vector>

namespace pm {
namespace {

// The spans point into the buffer of `all`. Moving the table keeps them valid; a copy's spans
// would still view the original's buffer.
struct Table {
    std::vector<KeyOption> all;
    std::span<const KeyOption> letters, digits, functionKeys, namedKeys, punctuation;
    std::array<KeyGroup, 5> groups;
};

using Row = std::pair<const char*, std::uint16_t>;

constexpr Row letterRows[] = {{"A", 0}, {"B", 11}, {"C", 8}, {"D", 2}, {"E", 14}, {"F", 3}, {"G", 5}, {"H", 4},
    {"I", 34}, {"J", 38}, {"K", 40}, {"L", 37}, {"M", 46}, {"N", 45}, {"O", 31}, {"P", 35}, {"Q", 12}, {"R", 15},
    {"S", 1}, {"T", 17}, {"U", 32}, {"V", 9}, {"W", 13}, {"X", 7}, {"Y", 16}, {"Z", 6}};
// Codes do not follow the digits (5 is 23, 6 is 22), so they are listed, not computed.
constexpr Row digitRows[]
    = {{"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25}, {"0", 29}};
constexpr Row functionRows[] = {{"F1", 122}, {"F2", 120}, {"F3", 99}, {"F4", 118}, {"F5", 96}, {"F6", 97}, {"F7", 98},
    {"F8", 100}, {"F9", 101}, {"F10", 109}, {"F11", 103}, {"F12", 111}};
constexpr Row namedRows[] = {{"Space", 49}, {"Return", 36}, {"Tab", 48}, {"Esc", 53}, {"Delete", 51}, {"\u2190", 123},
    {"\u2192", 124}, {"\u2193", 125}, {"\u2191", 126}};
constexpr Row punctuationRows[] = {{",", 43}, {".", 47}, {"/", 44}, {";", 41}, {"'", 39}, {"[", 33}, {"]", 30},
    {"\\", 42}, {"`", 50}, {"-", 27}, {"=", 24}};

const Table& table()
{
    // A function-local static is initialised once, even when several threads make the first call.
    static const Table t = [] {
        Table t;
        std::array<std::span<const Row>, 5> parts{letterRows, digitRows, functionRows, namedRows, punctuationRows};
        for (auto part : parts)
            for (const auto& [label, code] : part)
                t.all.push_back({QString::fromUtf8(label), code});
        std::span<const KeyOption> rest(t.all);
        // Must list the groups in the same order as `parts`, since both are walked with one index.
        std::array<std::span<const KeyOption>*, 5> slices{
            &t.letters, &t.digits, &t.functionKeys, &t.namedKeys, &t.punctuation};
        // Each pass takes one group off the front: letters get entries 0 to 25, digits 26 to 35,
        // and so on through all 68.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            *slices[i] = rest.first(parts[i].size());
            rest = rest.subspan(parts[i].size());
        }
        t.groups = {KeyGroup{QStringLiteral("Letters"), t.letters}, KeyGroup{QStringLiteral("Digits"), t.digits},
            KeyGroup{QStringLiteral("Function"), t.functionKeys}, KeyGroup{QStringLiteral("Keys"), t.namedKeys},
            KeyGroup{QStringLiteral("Punctuation"), t.punctuation}};
        return t;
    }();
    return t;
}

} // namespace

std::span<const KeyOption> KeyOption::letters() { return table().letters; }
std::span<const KeyOption> KeyOption::digits() { return table().digits; }
std::span<const KeyOption> KeyOption::functionKeys() { return table().functionKeys; }
std::span<const KeyOption> KeyOption::namedKeys() { return table().namedKeys; }
std::span<const KeyOption> KeyOption::punctuation() { return table().punctuation; }
std::span<const KeyOption> KeyOption::all() { return table().all; }
std::span<const KeyGroup> keyGroups() { return table().groups; }

// Hashes the same two fields that equality compares, so equal keys hash alike.
std::size_t qHash(const KeyOption& key, std::size_t seed) { return qHashMulti(seed, key.label, key.code); }

QString keyLabel(std::uint16_t code)
{
    // Code 0 is the key "A", not a mark for no key. Code 36 gives "Return"; code 10 has no entry
    // and gives "#10".
    for (const KeyOption& k : KeyOption::all())
        if (k.code == code)
            return k.label;
    return QStringLiteral("#") + QString::number(code);
}

} // namespace pm
