/*
 * Gives the Whisper tests their preference keys, the Qt application, a check for the installed
 * model file and samples as floats.
 */
#pragma once

// What the tests on Whisper's real model share.
#include "base/PreferenceKey.h"
#include "platform/linux/whisper/WhisperModel.h"
#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pm::test {

inline const Pref<bool> whisperConsentKey{"speechConsent", false, WhenAbsent::meansFalse};
inline const Pref<int> whisperHoldOffKey{"holdOffMs", 250};

inline QCoreApplication& whisperApp()
{
    ensureQtApp();
    return *QCoreApplication::instance();
}

inline bool haveWhisper() { return QFileInfo::exists(whisper::ModelFiles::find().model()); }

inline std::vector<float> floats(const std::vector<std::int16_t>& samples)
{
    std::vector<float> out(samples.size());
    // Brings 16-bit samples into the range from -1 up to but not including 1: -32768 becomes -1.0,
    // 16384 becomes 0.5.
    std::transform(samples.begin(), samples.end(), out.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });
    return out;
}

} // namespace pm::test
