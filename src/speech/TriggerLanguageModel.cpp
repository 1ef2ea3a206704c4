/*
 * Turns trigger phrases into the text of a trigram model. The distinct triggers are counted as
 * runs of one, two and three words, the counts become probabilities with some mass held back, and
 * backoff weights hand that mass to words a history did not show. The weights for pairs need those
 * for single words, so the lower orders are worked out first.
 */
#include "speech/TriggerLanguageModel.h"

#include <QHash>
#include <QMap>
#include <QTextStream>

#include <cmath>

namespace pm {

namespace {

const QString sentenceStart = QStringLiteral("<s>");
const QString sentenceEnd = QStringLiteral("</s>");

using Counts = QMap<QString, QMap<QString, double>>; // history -> next word -> count

// ARPA text holds base-10 logarithms, so p must be above zero; 0.45 becomes -0.346787.
QString log10Text(double p) { return QString::number(std::log10(p), 'f', 6); }

// Probabilities of the words seen after one history: the seen share,
// discounted to leave `backoff` for everything else.
QMap<QString, double> discounted(const QMap<QString, double>& next, double backoff)
{
    double total = 0;
    for (double c : next)
        total += c;
    QMap<QString, double> p;
    // The triggers "open door" and "open window" count door and window once each after open; with
    // a backoff of 0.1 each gets 0.9 * 1 / 2 = 0.45.
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        p[it.key()] = (1 - backoff) * it.value() / total;
    return p;
}

} // namespace

QString triggerArpa(const QList<SpokenTrigger>& triggers, const QStringList& padding, const TriggerModelShape& shape)
{
    // Counts over the sentences "<s> w1 .. wn </s>", one per distinct trigger.
    QHash<QString, double> unigram;
    Counts bigram;
    Counts trigram; // key "u v"
    QStringList seenSentences;
    double tokens = 0;
    for (const SpokenTrigger& t : triggers) {
        // Repeats are found by the spoken words, so two written forms spoken alike count once.
        const QString sentence = t.spokenWords.join(QLatin1Char(' '));
        if (t.spokenWords.isEmpty() || seenSentences.contains(sentence))
            continue;
        seenSentences.append(sentence);
        QStringList w = t.spokenWords;
        w.prepend(sentenceStart);
        w.append(sentenceEnd);
        // Starting at 1 makes the start mark a history but never a predicted word. A trigger of n
        // words adds n + 1 tokens, since the end mark is predicted too.
        for (qsizetype i = 1; i < w.size(); ++i) {
            unigram[w[i]] += 1;
            tokens += 1;
            bigram[w[i - 1]][w[i]] += 1;
            if (i >= 2)
                trigram[w[i - 2] + QLatin1Char(' ') + w[i - 1]][w[i]] += 1;
        }
    }

    // Unigrams: trigger words share what the padding leaves.
    QMap<QString, double> p1;
    const double triggerMass = padding.isEmpty() || tokens == 0 ? 1.0 : 1.0 - shape.paddingMass;
    for (auto it = unigram.cbegin(); it != unigram.cend(); ++it)
        p1[it.key()] += triggerMass * it.value() / tokens;
    QStringList pads;
    for (const QString& w : padding) {
        // A padding word that is also a trigger word keeps its trigger share, and a repeated one
        // is taken once.
        if (!p1.contains(w) && w != sentenceStart && !pads.contains(w))
            pads.append(w);
    }
    if (tokens == 0 && pads.isEmpty())
        pads.append(QStringLiteral("a"));
    // With triggers, four padding words share 0.05 and get 0.0125 each. Without triggers the first
    // term is zero and the second splits a mass of 1 among them.
    for (const QString& w : pads)
        p1[w] += (1.0 - triggerMass) / pads.size() + (tokens == 0 ? 1.0 / pads.size() : 0.0);
    if (!p1.contains(sentenceEnd))
        p1[sentenceEnd] = 1.0 / (pads.size() + 1);

    QMap<QString, QMap<QString, double>> p2;
    for (auto it = bigram.cbegin(); it != bigram.cend(); ++it)
        p2[it.key()] = discounted(it.value(), shape.backoffMass);
    QMap<QString, QMap<QString, double>> p3;
    for (auto it = trigram.cbegin(); it != trigram.cend(); ++it)
        p3[it.key()] = discounted(it.value(), shape.backoffMass);

    // Backoff weights: what the history leaves, over what the lower order
    // gives the words it did not see.
    auto unigramP = [&](const QString& w) { return p1.value(w, 0.0); };
    QHash<QString, double> alpha1; // for unigram histories (bigram backoff)
    for (auto it = p2.cbegin(); it != p2.cend(); ++it) {
        double seenLower = 0;
        for (auto jt = it.value().cbegin(); jt != it.value().cend(); ++jt)
            seenLower += unigramP(jt.key());
        // In the example with padding, door and window hold 0.95 * 2 / 6 = 0.3167 of the unigram
        // mass, so open gets 0.1 / 0.6833 = 0.146. The floor avoids a division by zero when the
        // words seen cover everything.
        alpha1[it.key()] = shape.backoffMass / std::max(1e-9, 1.0 - seenLower);
    }
    auto bigramP = [&](const QString& h, const QString& w) {
        const auto it = p2.constFind(h);
        if (it != p2.cend() && it->contains(w))
            return it->value(w);
        return alpha1.value(h, 1.0) * unigramP(w);
    };
    QHash<QString, double> alpha2;
    for (auto it = p3.cbegin(); it != p3.cend(); ++it) {
        // A trigram backs off by dropping its oldest word, so the history "u v" falls back to v.
        // This split needs words without spaces.
        const QString h2 = it.key().section(QLatin1Char(' '), 1, 1);
        double seenLower = 0;
        for (auto jt = it.value().cbegin(); jt != it.value().cend(); ++jt)
            seenLower += bigramP(h2, jt.key());
        alpha2[it.key()] = shape.backoffMass / std::max(1e-9, 1.0 - seenLower);
    }

    qsizetype n2 = 0;
    for (const auto& m : p2)
        n2 += m.size();
    qsizetype n3 = 0;
    for (const auto& m : p3)
        n3 += m.size();

    QString text;
    QTextStream out(&text);
    out << "\\data\\\n";
    // The start mark is not in p1 and gets its own line below, hence the extra one; the header
    // must match the entries listed.
    out << "ngram 1=" << p1.size() + 1 << "\n";
    if (n2)
        out << "ngram 2=" << n2 << "\n";
    if (n3)
        out << "ngram 3=" << n3 << "\n";
    out << "\n\\1-grams:\n";
    out << "-99.000000 " << sentenceStart << " " << log10Text(alpha1.value(sentenceStart, 1.0)) << "\n";
    for (auto it = p1.cbegin(); it != p1.cend(); ++it) {
        out << log10Text(it.value()) << " " << it.key();
        // Nothing follows the end mark, so it is no history and carries no backoff weight.
        if (n2 && it.key() != sentenceEnd)
            out << " " << log10Text(alpha1.value(it.key(), 1.0));
        out << "\n";
    }
    if (n2) {
        out << "\n\\2-grams:\n";
        for (auto it = p2.cbegin(); it != p2.cend(); ++it) {
            for (auto jt = it.value().cbegin(); jt != it.value().cend(); ++jt) {
                const QString pair = it.key() + QLatin1Char(' ') + jt.key();
                out << log10Text(jt.value()) << " " << pair;
                if (n3 && jt.key() != sentenceEnd)
                    out << " " << log10Text(alpha2.value(pair, 1.0));
                out << "\n";
            }
        }
    }
    if (n3) {
        out << "\n\\3-grams:\n";
        for (auto it = p3.cbegin(); it != p3.cend(); ++it) {
            for (auto jt = it.value().cbegin(); jt != it.value().cend(); ++jt)
                out << log10Text(jt.value()) << " " << it.key() << " " << jt.key() << "\n";
        }
    }
    out << "\n\\end\\\n";
    out.flush();
    return text;
}

} // namespace pm
