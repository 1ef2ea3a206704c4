// parlomatic-speech-bench: runs the product's recogniser setup (or a
// baseline) and the product's matcher on WAV files, faster than real time,
// and reports detection, false triggers, latency, speed and memory.
#include "BenchEngine.h"
#include "Wav.h"
#include "base/Logger.h"
#include "core/PhraseJson.h"
#include "matcher/WordList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

using namespace pm;
using namespace pm::bench;

namespace {

struct Case {
    QString file;
    QString expected; // empty: nothing may fire
};

// Running sums for one set of cases; main keeps one for the whole run and one for each group.
// Rates are worked out from the sums on request. A rate whose divisor is zero reads 0, so 0 can
// also mean that there was nothing to measure.
struct Totals {
    int cases = 0;
    int triggerCases = 0;
    int detected = 0;
    int wrong = 0;
    int falseFires = 0;
    double quietSeconds = 0;
    double audioSeconds = 0;
    double computeSeconds = 0;
    std::vector<double> latencies;

    // A case with an expected trigger feeds detection and latency; one without feeds the false
    // fires and the quiet time they are divided by. False fires count every fire, while wrong
    // counts a case once, however many wrong triggers it fired. A case can be both detected and
    // wrong.
    void add(const CaseOutcome& o, bool hasTrigger, bool hit, bool wrongFire, double seconds)
    {
        ++cases;
        audioSeconds += seconds;
        computeSeconds += o.computeSeconds;
        if (hasTrigger) {
            ++triggerCases;
            detected += hit ? 1 : 0;
            if (hit && o.latencyMs)
                latencies.push_back(*o.latencyMs);
        } else {
            falseFires += static_cast<int>(o.fired.size());
            quietSeconds += seconds;
        }
        wrong += wrongFire ? 1 : 0;
    }
    double detection() const { return triggerCases ? double(detected) / triggerCases : 0; }
    double falsePerHour() const { return quietSeconds > 0 ? falseFires / (quietSeconds / 3600) : 0; }
    // Nearest-rank percentile on a sorted copy, so the stored order stays as it was. With 5
    // latencies, 0.5 picks index ceil(2.5) - 1 = 2, and 0.95 picks index 4, the largest.
    double percentile(double q) const
    {
        if (latencies.empty())
            return 0;
        std::vector<double> s = latencies;
        std::sort(s.begin(), s.end());
        const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(s.size()))) - 1;
        return s[std::min(i, s.size() - 1)];
    }
    QJsonObject json() const
    {
        return {{"cases", cases}, {"trigger_cases", triggerCases}, {"detection", detection()},
            {"false_fires", falseFires}, {"no_trigger_hours", quietSeconds / 3600}, {"false_per_hour", falsePerHour()},
            {"wrong", wrong}, {"latency_p50_ms", percentile(0.5)}, {"latency_p95_ms", percentile(0.95)},
            {"audio_seconds", audioSeconds}, {"compute_seconds", computeSeconds},
            {"rtf", audioSeconds > 0 ? computeSeconds / audioSeconds : 0}};
    }
};

// Appends one case for each line that is neither blank nor starts with #. Only a file that cannot
// be opened is an error; an empty one succeeds and adds nothing.
bool readCases(const QString& path, QList<Case>& out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QString base = QFileInfo(path).absolutePath();
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        Case c;
        c.file = tab < 0 ? line : line.left(tab);
        // No tab, or only blanks after it, leaves the expected trigger empty.
        c.expected = tab < 0 ? QString() : line.mid(tab + 1).trimmed();
        // Relative paths start at the folder of the case file, not at the working directory:
        // noisy/a.wav listed in /data/cases.tsv becomes /data/noisy/a.wav.
        if (QFileInfo(c.file).isRelative())
            c.file = base + QLatin1Char('/') + c.file;
        out.append(c);
    }
    return true;
}

// Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the high-water mark of the
// whole process, engine and audio buffers included, and never falls.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Returns the exit code 2 so that main can report and leave in one statement. Messages go to
// stderr, which keeps stdout for the report lines.
int fail(const QString& message)
{
    std::fprintf(stderr, "speech-bench: %s\n", qPrintable(message));
    return 2;
}

} // namespace

// Reads phrases and cases, builds one engine, runs it over the cases in file order and prints a
// line for each, then the group figures, the optional JSON report and the closing summary. A
// failure reported through fail() ends the run with code 2; poor scores do not, so a caller must
// read the figures.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The matcher's decision log would interleave with the report.
    LogStore::setFilePath(QString());
    LogStore::setStderrEnabled(false);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Speech recogniser and matcher benchmark on WAV files"));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("phrases"), QStringLiteral("Phrase file (the product's JSON)."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("cases"),
        QStringLiteral("Cases: WAV path, a tab, the expected trigger or nothing."), QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("engine"), QStringLiteral("parlomatic (default), general, grammar, kws or moonshine."),
            QStringLiteral("NAME"), QStringLiteral("parlomatic")});
    parser.addOption({QStringLiteral("report"), QStringLiteral("Writes a JSON report."), QStringLiteral("FILE")});
    parser.process(app);
    if (!parser.isSet(QStringLiteral("phrases")) || !parser.isSet(QStringLiteral("cases")))
        return fail(QStringLiteral(
            "usage: parlomatic-speech-bench --phrases FILE.json --cases CASES.tsv "
            "[--engine parlomatic|parlomatic-whisper|whisper|general|grammar|kws|moonshine] [--report OUT.json]"));

    QFile phraseFile(parser.value(QStringLiteral("phrases")));
    if (!phraseFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(phraseFile.fileName()));
    QList<Phrase> phrases;
    try {
        phrases = PhraseJson::decode(phraseFile.readAll());
    } catch (const std::exception& e) {
        return fail(QStringLiteral("%1: %2").arg(phraseFile.fileName(), QString::fromUtf8(e.what())));
    }
    QList<Case> cases;
    QString error;
    if (!readCases(parser.value(QStringLiteral("cases")), cases, &error))
        return fail(error);

    const QString engineName = parser.value(QStringLiteral("engine"));
    auto engine = BenchEngine::create(engineName, phrases, &error);
    if (!engine)
        return fail(error);
    std::fprintf(stderr, "speech-bench: %s\n", qPrintable(engine->describe()));

    Totals all;
    QMap<QString, Totals> groups;
    // Near misses (a trigger with one word swapped) count apart: how many
    // fire, not how often an hour.
    int nearMisses = 0;
    int nearMissesFired = 0;
    QJsonArray caseReports;
    // These two include near misses, which the overall totals leave out, so the final real-time
    // factor covers all audio that was run.
    double audioSeconds = 0;
    double computeSeconds = 0;
    QTextStream out(stdout);
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Audio audio;
        // One unreadable WAV file stops the run before a report is written; lines already printed
        // stay.
        if (!readWav16k(c.file, audio, &error))
            return fail(error);
        // speechEnd() is negative when nothing stands out, and the engine receives that value as
        // it is.
        const CaseOutcome o = engine->run(audio, speechEnd(audio));
        audioSeconds += audio.seconds();
        computeSeconds += o.computeSeconds;

        // Both sides are compared in match form. An expected text whose match form is empty is
        // treated as no trigger.
        const QString expected = matchForm(c.expected);
        bool hit = false;
        bool wrongFire = false;
        QStringList fired;
        // Both flags can be set, when the right trigger and another one fire. Without an expected
        // trigger neither is; add() then counts the fires themselves.
        for (const Fire& f : o.fired) {
            fired.append(f.trigger);
            if (!expected.isEmpty() && matchForm(f.trigger) == expected)
                hit = true;
            else if (!expected.isEmpty())
                wrongFire = true;
        }
        // The folder that holds the WAV file names its group, so /data/noisy/a.wav belongs to
        // noisy. The summary looks up noisy and insentence by name, and a name ending in nearmiss
        // is kept out of the overall totals.
        const QString group = QFileInfo(c.file).dir().dirName();
        const bool hasTrigger = !expected.isEmpty();
        if (group.endsWith(QLatin1String("nearmiss"))) {
            ++nearMisses;
            nearMissesFired += o.fired.empty() ? 0 : 1;
        } else {
            all.add(o, hasTrigger, hit, wrongFire, audio.seconds());
        }
        // Near misses still enter their own group, where, with no expected trigger, their fires
        // also show as a rate per hour.
        groups[group].add(o, hasTrigger, hit, wrongFire, audio.seconds());

        const QString result = hasTrigger ? (hit ? QStringLiteral("hit") : QStringLiteral("miss"))
                                          : (fired.isEmpty() ? QStringLiteral("ok") : QStringLiteral("false"));
        // Text output shows a latency only for a hit; the JSON entry below keeps whatever the
        // engine measured, or null.
        const QString latency = hit && o.latencyMs ? QString::number(*o.latencyMs, 'f', 0) : QStringLiteral("-");
        // Spaces in the expected trigger become underscores so that it stays one field: open mail
        // prints as open_mail. The replacement works on a copy.
        for (const QString& f : o.finals)
            out << "final case=" << (i + 1) << " group=" << group << " expected="
                << QString(hasTrigger ? c.expected : QStringLiteral("-")).replace(QLatin1Char(' '), QLatin1Char('_'))
                << ' ' << f << Qt::endl;
        out << "case=" << (i + 1) << " file=" << QFileInfo(c.file).fileName() << " group=" << group
            << " expected=" << (hasTrigger ? c.expected : QStringLiteral("-")) << " result=" << result
            << (wrongFire ? " wrong=1" : "")
            << " fired=" << (fired.isEmpty() ? QStringLiteral("-") : fired.join(QLatin1Char(';')))
            << " latency_ms=" << latency << " seconds=" << QString::number(audio.seconds(), 'f', 1) << Qt::endl;
        caseReports.append(QJsonObject{{"file", c.file}, {"group", group}, {"expected", c.expected}, {"result", result},
            {"wrong", wrongFire}, {"fired", QJsonArray::fromStringList(fired)},
            {"latency_ms", o.latencyMs ? QJsonValue(*o.latencyMs) : QJsonValue()}, {"seconds", audio.seconds()}});
    }

    // Below 1 is faster than real time: 30 seconds of work for 600 seconds of audio give 0.05.
    const double rtf = audioSeconds > 0 ? computeSeconds / audioSeconds : 0;
    const double rss = peakRssMb();
    QJsonObject groupJson;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const Totals& g = it.value();
        groupJson[it.key()] = g.json();
        std::fprintf(stderr,
            "speech-bench: group=%s cases=%d detection=%.3f false_per_hour=%.2f wrong=%d latency_p50_ms=%.0f "
            "latency_p95_ms=%.0f\n",
            qPrintable(it.key()), g.cases, g.detection(), g.falsePerHour(), g.wrong, g.percentile(0.5),
            g.percentile(0.95));
    }
    if (parser.isSet(QStringLiteral("report"))) {
        QJsonObject summary = all.json();
        summary["engine"] = engineName;
        summary["setup"] = engine->describe();
        // Replaces the factor from json(), which leaves near misses out; audio_seconds and
        // compute_seconds stay without them.
        summary["rtf"] = rtf;
        summary["peak_rss_mb"] = rss;
        summary["audio_hours"] = audioSeconds / 3600;
        // A run without this group gets a default Totals and reports 0.
        summary["insentence_detection"] = groups.value(QStringLiteral("insentence")).detection();
        summary["noisy_false_per_hour"] = groups.value(QStringLiteral("noisy")).falsePerHour();
        summary["near_misses"] = nearMisses;
        summary["near_misses_fired"] = nearMissesFired;
        QFile report(parser.value(QStringLiteral("report")));
        if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write %1").arg(report.fileName()));
        report.write(QJsonDocument(QJsonObject{{"summary", summary}, {"groups", groupJson}, {"cases", caseReports}})
                         .toJson(QJsonDocument::Indented));
    }
    // Ordinary speech over noise and triggers inside sentences, on their own.
    const Totals noisy = groups.value(QStringLiteral("noisy"));
    const Totals inSentence = groups.value(QStringLiteral("insentence"));
    out << "speech-bench: engine=" << engineName << " cases=" << all.cases
        << " detection=" << QString::number(all.detection(), 'f', 3)
        << " false_per_hour=" << QString::number(all.falsePerHour(), 'f', 2) << " wrong=" << all.wrong
        << " insentence_detection=" << QString::number(inSentence.detection(), 'f', 3)
        << " noisy_false_per_hour=" << QString::number(noisy.falsePerHour(), 'f', 2)
        << " latency_p50_ms=" << QString::number(all.percentile(0.5), 'f', 0)
        << " latency_p95_ms=" << QString::number(all.percentile(0.95), 'f', 0)
        << " rtf=" << QString::number(rtf, 'f', 3) << " peak_rss_mb=" << QString::number(rss, 'f', 1)
        << " near_misses_fired=" << nearMissesFired << '/' << nearMisses << Qt::endl;
    return 0;
}
