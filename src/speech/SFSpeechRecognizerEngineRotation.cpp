// Sessions and their rotation: spacing, rate limit, error back-off, reconnect.
#include "speech/SFSpeechRecognizerEngine.h"

namespace pm {

using std::chrono::milliseconds;

void SFSpeechRecognizerEngine::startTask()
{
    if (!m_recognizer)
        return;
    RecognitionRequest request;
    request.reportPartialResults = true;
    request.contextualStrings = m_contextualStrings;
    if (m_models)
        request.customModel = m_models->config();
    request.dictation = m_captureMode;
    m_restartTimestamps.push_back(m_clock.monotonicNow());
    const std::uint64_t generation = ++m_taskGeneration;
    std::weak_ptr<int> alive = m_alive;
    auto started = m_recognizer->startSession(request, this, [this, alive, generation](const RecognitionUpdate& u) {
        if (!alive.expired())
            handleUpdate(generation, u);
    });
    if (!started) {
        // A session that cannot start counts as a recognition error: the
        // same back-off applies, so a broken recogniser ends in the error state.
        m_log.error(QStringLiteral("Recognition error, rotating: %1"), {pub(started.error())});
        defer(milliseconds(0), [this] {
            if (!stopIfRecognizerUnusable())
                handleErrorRotation();
        });
        return;
    }
    m_session = started.value();
    m_sessionModel = request.customModel;
    m_slot.open(m_session);
}

void SFSpeechRecognizerEngine::endTask(Cut cut)
{
    m_slot.close();
    m_handedOverGeneration = 0;
    if (!m_session)
        return;
    if (cut == Cut::handOver) {
        m_handedOverGeneration = m_taskGeneration;
        m_session->handOver();
    } else {
        m_session->endAudio();
        m_session->cancel();
    }
    m_session.reset();
    m_sessionModel.reset();
}

void SFSpeechRecognizerEngine::handleUpdate(std::uint64_t generation, const RecognitionUpdate& update)
{
    // Results and errors of sessions already rotated out (their cancellation
    // among them) change nothing; but a session handed over at a rotation may
    // have ended its utterance just before: that final result is speech like
    // any other, published once, and rotates nothing.
    if (!m_session || generation != m_taskGeneration) {
        if (m_session && generation == m_handedOverGeneration && update.result && update.result->isFinal) {
            m_handedOverGeneration = 0;
            const RecognizedText text{update.result->text, true, m_clock.wallNow(), update.result->mayTrigger};
            m_text.push(text);
            emit textRecognized(text);
        }
        return;
    }
    if (update.result) {
        m_consecutiveErrorRotations = 0;
        const RecognizedText text{
            update.result->text, update.result->isFinal, m_clock.wallNow(), update.result->mayTrigger};
        m_text.push(text);
        emit textRecognized(text);
        if (text.isFinal) {
            m_slot.close(); // the session is over; audio waits for the next one
            m_log.debug(QStringLiteral("Final result, rotating. Text=%1"), {priv(text.text)});
            defer(milliseconds(0), [this] {
                m_consecutiveErrorRotations = 0;
                requestRotation(Cut::handOver);
            });
        }
    }
    if (update.error) {
        m_slot.close();
        m_log.error(QStringLiteral("Recognition error, rotating: %1"), {pub(*update.error)});
        defer(milliseconds(0), [this] {
            if (!stopIfRecognizerUnusable())
                handleErrorRotation();
        });
    }
}

void SFSpeechRecognizerEngine::requestRotation(Cut cut)
{
    if (!m_running)
        return;
    const MonotonicTime now = m_clock.monotonicNow();
    if (!m_lastRotationAt || now - *m_lastRotationAt >= minRotationInterval) {
        rotate(cut);
        return;
    }
    if (m_deferredRotation.isActive()) { // merges into the pending one
        if (cut == Cut::drop)
            m_deferredCut = Cut::drop;
        return;
    }
    m_deferredCut = cut;
    const auto wait = std::chrono::ceil<milliseconds>(minRotationInterval - (now - *m_lastRotationAt));
    m_deferredRotation = defer(wait, [this] { rotate(m_deferredCut); });
}

void SFSpeechRecognizerEngine::rotate(Cut cut)
{
    m_deferredRotation.cancel();
    m_lastRotationAt = m_clock.monotonicNow();
    publish(SpeechState::restarting());
    endTask(cut);
    if (isRateLimited()) {
        publish(SpeechState::paused(PauseReason::rateLimited));
        // One resume at most: a rotation during the pause keeps the one pending.
        if (!m_rateLimitResume.isActive())
            m_rateLimitResume = defer(rateLimitPause, [this] { resumeAfterRateLimit(); });
        return;
    }
    m_rateLimitResume.cancel();
    startTask();
    publish(SpeechState::listening());
}

bool SFSpeechRecognizerEngine::isRateLimited()
{
    const MonotonicTime now = m_clock.monotonicNow();
    while (!m_restartTimestamps.empty() && now - m_restartTimestamps.front() > rateLimitWindow)
        m_restartTimestamps.pop_front();
    return m_restartTimestamps.size() >= static_cast<size_t>(rateLimitThreshold);
}

void SFSpeechRecognizerEngine::resumeAfterRateLimit()
{
    m_restartTimestamps.clear();
    endTask(); // a reconnect may have started one meanwhile
    startTask();
    publish(SpeechState::listening());
}

void SFSpeechRecognizerEngine::handleErrorRotation()
{
    ++m_consecutiveErrorRotations;
    if (m_consecutiveErrorRotations <= consecutiveErrorCap) {
        requestRotation();
        return;
    }
    publish(SpeechState::error(keepsFailingMessage));
    if (m_errorRetry.isActive())
        return;
    m_errorRetry = defer(errorRetryDelay, [this] {
        m_consecutiveErrorRotations = 0;
        requestRotation();
    });
}

void SFSpeechRecognizerEngine::handleFatalAudioReconfigure()
{
    if (!m_running)
        return;
    m_log.info(QStringLiteral("AudioTap fatal reconfigure — silent restart"));
    m_bufferSubscription.cancel();
    endTask();
    m_slot.clear();
    m_tap->stop();
    publish(SpeechState::restarting());
    if (!m_reconnect.isActive())
        m_reconnect = defer(reconnectDelay, [this] { silentRestart(); });
}

void SFSpeechRecognizerEngine::silentRestart()
{
    if (Status started = m_tap->start(); !started) {
        m_log.error(QStringLiteral("Silent restart failed: %1"), {pub(started.error())});
        // Give the input back (bypass, observer) now, not at the next stop().
        m_tap->stop();
        m_rotationTimer.stop();
        m_running = false;
        cancelDeferredSteps();
        // A reason told in the user's words ("No microphone found — …")
        // is shown as it is.
        const bool told = started.error().contains(QStringLiteral(" — "));
        publish(SpeechState::error(told ? started.error() : reconnectFailedMessage));
        retryCaptureLater();
        return;
    }
    subscribeBuffers();
    if (m_rateLimitResume.isActive()) {
        // Still paused: the pending resume starts the session.
        publish(SpeechState::paused(PauseReason::rateLimited));
    } else {
        endTask(); // a rotation during the wait may have started one
        startTask();
        publish(SpeechState::listening());
    }
    m_log.info(QStringLiteral("Silent restart succeeded"));
}

// The sound server can be away for longer than the reconnect waits (a
// restart, a resume from suspend). The error state stays, with the input
// given back, until capture opens again; then listening resumes by itself.
// stop() and start() end the retries.
void SFSpeechRecognizerEngine::retryCaptureLater()
{
    std::weak_ptr<int> alive = m_alive;
    const std::uint64_t epoch = m_runEpoch;
    m_reconnect = m_scheduler.after(reconnectRetryInterval, [this, alive, epoch] {
        if (alive.expired() || epoch != m_runEpoch || m_running)
            return;
        if (!m_tap->start()) {
            m_tap->stop();
            retryCaptureLater();
            return;
        }
        m_log.info(QStringLiteral("Capture is back, listening again"));
        beginListening();
    });
}

void SFSpeechRecognizerEngine::handleModelInstalled()
{
    // The running session began with the earlier model, or with none at
    // launch, and lasts until something is said: it takes the new one now.
    // A session started later takes it anyway.
    if (!m_session || m_sessionModel == m_models->config())
        return;
    m_sessionModel = m_models->config();
    m_log.info(QStringLiteral("Trigger model installed, the running session takes it"));
    m_session->useCustomModel(m_sessionModel);
}

} // namespace pm
