/*
 * Checks TextNormalizer with a table of inputs and outputs, then its split into tokens, and last
 * the textEquals() and graphemeCount() helpers. In the cases shown, normalize() lower-cases
 * letters, turns each run of punctuation, symbols and spaces into one space and leaves none at
 * either end.
 */
#include "core/Text.h"
#include "core/TextNormalizer.h"

#include <gtest/gtest.h>

using namespace pm;

TEST(TextNormalizer, Table)
{
    // A separator inside a word splits it instead of vanishing, so "What's up?" gives three words:
    // what, s and up.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Take  Screenshot!"), QStringLiteral("take screenshot")},
        {QStringLiteral("What's up?"), QStringLiteral("what s up")},
        {QStringLiteral("zoom-in"), QStringLiteral("zoom in")},
        {QStringLiteral("Caf\u00e9 2"), QStringLiteral("caf\u00e9 2")}, {QStringLiteral("F1"), QStringLiteral("f1")},
        {QStringLiteral("100%"), QStringLiteral("100")},
        {QStringLiteral("mute,\tmic,\nnow"), QStringLiteral("mute mic now")}, {QStringLiteral(" .,;!? -_ "), QString()},
        {QString(), QString()}, {QStringLiteral("open \U0001F600 mail"), QStringLiteral("open mail")},
        {QStringLiteral("\u03a3\u039f\u03a3"), QStringLiteral("\u03c3\u03bf\u03c3")}, // no final-sigma rule
        {QStringLiteral("\u00bd \uff21"), QStringLiteral("\u00bd \uff41")}, // compatibility forms kept
        {QStringLiteral("cafe\u0301"), QStringLiteral("cafe\u0301")}, // combining marks are kept
        {QStringLiteral("a\u00a0b\u2003c"), QStringLiteral("a b c")}, // every kind of space
        {QStringLiteral("\u0130stanbul"), QStringLiteral("i\u0307stanbul")}, // full lower-case mapping
        {QStringLiteral("\U0001D400x"), QStringLiteral("\U0001D400x")}, // letters beyond the BMP
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextNormalizer::normalize(c.in), c.out) << c.in.toStdString();
}

TEST(TextNormalizer, Tokens)
{
    EXPECT_EQ(TextNormalizer::tokens(QStringLiteral("  Open, Mail ")),
        (QStringList{QStringLiteral("open"), QStringLiteral("mail")}));
    // Separators alone give an empty list, not a list with one empty token.
    EXPECT_TRUE(TextNormalizer::tokens(QStringLiteral("!!")).isEmpty());
}

TEST(Text, CanonicalEqualityAndGraphemes)
{
    // One side has a single character for the accented letter, the other an e plus a combining
    // accent.
    EXPECT_TRUE(textEquals(u"caf\u00e9", u"cafe\u0301"));
    EXPECT_FALSE(textEquals(u"cafe", u"caf\u00e9"));
    // Five characters but four graphemes, as the accent joins the e before it.
    EXPECT_EQ(graphemeCount(QStringLiteral("cafe\u0301")), 4);
    EXPECT_EQ(graphemeCount(QStringLiteral("\U0001F44D\U0001F3FD ok")), 4); // emoji with skin tone is one
    EXPECT_EQ(graphemeCount(QString()), 0);
}
