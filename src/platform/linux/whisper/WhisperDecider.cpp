#include "platform/linux/whisper/WhisperDecider.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace pm::whisper {

namespace {

// Each phrase as a sentence of its own: a list in the prompt's style would
// make the decoder go on listing phrases after the speech ended.
QString joined(const QStringList& phrases)
{
    QStringList sentences;
    for (const QString& p : phrases)
        sentences << p.left(1).toUpper() + p.mid(1) + QLatin1Char('.');
    return sentences.join(QLatin1Char(' '));
}

bool holdsRun(const QStringList& words, const QStringList& run)
{
    if (run.isEmpty() || run.size() > words.size())
        return false;
    for (qsizetype i = 0; i + run.size() <= words.size(); ++i)
        if (std::equal(run.begin(), run.end(), words.begin() + i))
            return true;
    return false;
}

// Letters added, dropped or changed to turn one text into the other.
int editDistance(const QString& a, const QString& b)
{
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)]
                = std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

void Decider::setTriggers(QList<SpokenTrigger> triggers)
{
    m_triggers = std::move(triggers);
    QStringList written;
    for (const SpokenTrigger& t : m_triggers)
        written << t.written;
    m_wholePrompt = joined(written);
    m_wholeFits = m_model->promptLength(m_wholePrompt) <= WhisperModel::promptCapacity;
}

QList<int> Decider::proposals(const QString& text) const
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<int> out;
    for (int i = 0; i < m_triggers.size(); ++i) {
        if (holdsRun(words, m_triggers[i].written.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            || holdsRun(words, m_triggers[i].spokenWords))
            out << i;
    }
    return out;
}

QString Decider::promptFor(const QList<int>& proposed) const
{
    if (m_wholeFits)
        return m_wholePrompt;
    QSet<QString> shared;
    for (int i : proposed)
        for (const QString& w : m_triggers[i].spokenWords)
            shared.insert(w);
    QList<int> order = proposed;
    for (int i = 0; i < m_triggers.size(); ++i) {
        if (!order.contains(i)
            && std::any_of(m_triggers[i].spokenWords.begin(), m_triggers[i].spokenWords.end(),
                [&](const QString& w) { return shared.contains(w); }))
            order << i;
    }
    QStringList phrases;
    for (int i : order) {
        phrases << m_triggers[i].written;
        if (m_model->promptLength(joined(phrases)) > WhisperModel::promptCapacity) {
            phrases.removeLast();
            break;
        }
    }
    return joined(phrases);
}

bool Decider::holds(const QList<moonshine::TranscribedWord>& words, const SpokenTrigger& trigger)
{
    // Whole words, where a compound may be written apart or together
    // ("screen shot" is "screenshot"): a run of words that spells the
    // trigger's letters, from a word's start to a word's end, where the
    // word breaks of one side are all among the other's.
    const QString target = trigger.spokenWords.join(QString());
    if (target.isEmpty())
        return false;
    QSet<qsizetype> breaks;
    qsizetype at = 0;
    for (const QString& w : trigger.spokenWords)
        breaks.insert(at += w.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString run;
        QSet<qsizetype> heardBreaks;
        for (qsizetype j = i; j < words.size() && run.size() < target.size(); ++j)
            heardBreaks.insert((run += words[j].text).size());
        if (run == target && (heardBreaks.contains(breaks) || breaks.contains(heardBreaks)))
            return true;
    }
    return false;
}

bool Decider::nearlyHolds(const QList<moonshine::TranscribedWord>& words, const SpokenTrigger& trigger, int edits)
{
    if (holds(words, trigger))
        return true;
    const QString target = trigger.spokenWords.join(QLatin1Char(' '));
    if (edits <= 0 || target.isEmpty())
        return false;
    // Runs of one word fewer to one more than the trigger has: a word heard
    // split or joined ("new to" for "nute") still lines up.
    const qsizetype n = trigger.spokenWords.size();
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString run;
        for (qsizetype j = i; j < words.size() && j - i < n + 1; ++j) {
            run += (j > i ? QStringLiteral(" ") : QString()) + words[j].text;
            if (j - i + 1 >= n - 1 && editDistance(run, target) <= edits)
                return true;
        }
    }
    return false;
}

bool Decider::transcribe(std::span<const float> audio, Transcript& out, QString* error)
{
    if (m_wholeFits)
        return m_model->transcribe(audio, m_wholePrompt, out, error);
    if (!m_model->transcribe(audio, {}, out, error))
        return false;
    // Words of three letters or more: "a" and "of" would pick half the list.
    QSet<QString> heard;
    for (const moonshine::TranscribedWord& w : out.words)
        if (w.text.size() >= 3)
            heard.insert(w.text);
    QList<int> near;
    for (int i = 0; i < m_triggers.size(); ++i) {
        if (std::any_of(m_triggers[i].spokenWords.begin(), m_triggers[i].spokenWords.end(),
                [&](const QString& w) { return heard.contains(w); }))
            near << i;
    }
    if (near.isEmpty())
        return true;
    return m_model->transcribe(audio, promptFor(near), out, error);
}

bool Decider::confirms(std::span<const std::int16_t> samples, const QList<int>& proposed, QString* error, int edits)
{
    std::vector<float> audio(samples.size());
    std::transform(samples.begin(), samples.end(), audio.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });
    return confirms(audio, proposed, error, edits);
}

bool Decider::confirms(std::span<const float> audio, const QList<int>& proposed, QString* error, int edits)
{
    if (!m_model->transcribe(audio, promptFor(proposed), m_last, error))
        return false;
    return agrees(m_last, proposed, edits);
}

bool Decider::agrees(const Transcript& heard, const QList<int>& proposed, int edits) const
{
    if (heard.silent())
        return false;
    return std::any_of(proposed.begin(), proposed.end(),
        [&](int i) { return i < m_triggers.size() && nearlyHolds(heard.words, m_triggers[i], edits); });
}

} // namespace pm::whisper
