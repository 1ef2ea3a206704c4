/*
 * Keeps the state behind the pill and announces updates by signals. A stage with a new text starts
 * the typewriter: the text is split into graphemes, queued in m_pending and moved one by one into
 * the displayed text by a timer that is set again until the queue is empty. A restart cancels the
 * waiting timer first, so two runs never mix.
 */
#include "hud/HUDStateHolder.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

} // namespace

HUDStateHolder::HUDStateHolder(Scheduler& scheduler, QObject* parent) : QObject(parent), m_scheduler(scheduler) {}

// The timer's callback captures `this`, so it must not outlive the object.
HUDStateHolder::~HUDStateHolder() { m_typewriter.cancel(); }

void HUDStateHolder::setStage(const HUDStage& stage)
{
    const QString oldText = m_stage.text();
    m_stage = stage;
    // Sent before the typewriter restarts, so a directly connected slot still sees the old
    // displayed text.
    emit stageChanged(m_stage);
    if (stage.text() != oldText)
        startTypewriter(stage.text());
}

void HUDStateHolder::setAmplitude(float level)
{
    // The finite test is needed because clamp() lets NaN through, and NaN never equals the stored
    // level.
    const float clean = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    if (clean == m_amplitude)
        return;
    m_amplitude = clean;
    emit amplitudeChanged(m_amplitude);
}

void HUDStateHolder::startTypewriter(const QString& text)
{
    m_typewriter.cancel();
    m_pending = graphemes(text);
    if (!m_displayedText.isEmpty()) {
        m_displayedText.clear();
        emit displayedTextChanged(m_displayedText);
    }
    if (!m_pending.isEmpty())
        typeNext();
}

qsizetype HUDStateHolder::graphemeCount(const QString& text) { return graphemes(text).size(); }

QString HUDStateHolder::firstGraphemes(const QString& text, qsizetype n)
{
    return graphemes(text).mid(0, n).join(QString());
}

std::chrono::milliseconds HUDStateHolder::typingTime(const QString& text)
{
    const qsizetype count = graphemes(text).size();
    // The first character appears at once, so only the gaps count: five characters take 4 × 25 =
    // 100 ms.
    return count > 1 ? std::chrono::milliseconds(charDelay.count() * (count - 1)) : std::chrono::milliseconds(0);
}

// m_pending must not be empty here; startTypewriter() and the end of this method both see to that.
void HUDStateHolder::typeNext()
{
    m_displayedText += m_pending.takeFirst();
    emit displayedTextChanged(m_displayedText);
    if (m_pending.isEmpty()) {
        m_typewriter = {};
        return;
    }
    m_typewriter = m_scheduler.after(charDelay, [this] { typeNext(); });
}

} // namespace pm
