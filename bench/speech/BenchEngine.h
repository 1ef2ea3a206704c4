#pragma once

#include "Wav.h"
#include "core/Phrase.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pm::bench {

struct Fire {
    QString trigger;
    double atSeconds = 0; // audio time of the match event
};

struct CaseOutcome {
    std::vector<Fire> fired;
    std::optional<double> latencyMs; // of the first event, from the end of speech
    double computeSeconds = 0;
    // With PARLOMATIC_BENCH_TRACE set: each final result with its words'
    // posteriors and frames ("open:0.93:31"), for tuning the gate offline.
    std::vector<QString> finals;
};

// One recogniser setup with the product's matcher behind it, run the way the
// speech engine runs it: a session per utterance, rotations at most every
// 1.5 s (audio in between is lost), a rotation every 45 s and after every
// fired phrase, the matcher on the manual clock driven by audio time.
class BenchEngine {
public:
    static std::unique_ptr<BenchEngine> create(const QString& name, const QList<Phrase>& phrases, QString* error);
    virtual ~BenchEngine() = default;
    virtual QString describe() const = 0;
    virtual CaseOutcome run(const Audio& audio, double speechEndSeconds) = 0;
};

} // namespace pm::bench
