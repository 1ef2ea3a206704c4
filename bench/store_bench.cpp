// Load and save of a 1,000-phrase file through the real store on disk.
#include "core/JSONPhraseStore.h"
#include "core/PhraseJson.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the shared input for the benchmarks: shortcuts, three-step macros and URLs in turn, so
// that encoding meets different action shapes. One phrase in seven is disabled, starting with the
// first. The time is fixed, but the identifiers are new on each call.
QList<pm::Phrase> thousandPhrases()
{
    QList<pm::Phrase> list;
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1'738'314'902, Qt::UTC);
    for (int i = 0; i < 1000; ++i) {
        pm::Action action = (i % 3 == 0) ? pm::Action::shortcut(static_cast<std::uint16_t>(i % 128), pm::ModifierSet(9))
            : (i % 3 == 1) ? pm::Action::macro({pm::Action::openApp(QStringLiteral("org.example.App%1").arg(i)),
                  pm::Action::wait(300), pm::Action::systemControl(pm::SystemAction::volumeUp)})
                           : pm::Action::openURL(QStringLiteral("https://example.org/%1").arg(i));
        list.append(pm::Phrase::make(QUuid::createUuid(), QStringLiteral("trigger number %1 please").arg(i),
            std::move(action), i % 7 != 0, 2, 300, t, pm::PhraseCompletion::systemSound(QStringLiteral("Glass"))));
    }
    return list;
}

// Setup stays outside the timed loop; each round times one load together with one change to the
// first phrase.
void BM_StoreLoadAndSave1000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.json"));
    {
        // The inner scope closes the file, which flushes it, before the store is made on the same
        // path.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(pm::PhraseJson::encode(thousandPhrases()));
    }
    pm::JSONPhraseStore store(file);
    for (auto _ : state) {
        store.load();
        store.setEnabled(store.phrases().front().id, true); // one save of the whole list
    }
    state.counters["phrases"] = static_cast<double>(store.phrases().size());
}
BENCHMARK(BM_StoreLoadAndSave1000)->Unit(benchmark::kMillisecond);

void BM_Encode1000(benchmark::State& state)
{
    // Built before the loop, so only encoding is timed. DoNotOptimize keeps the unused result from
    // being optimised away.
    const QList<pm::Phrase> list = thousandPhrases();
    for (auto _ : state)
        benchmark::DoNotOptimize(pm::PhraseJson::encode(list));
}
BENCHMARK(BM_Encode1000)->Unit(benchmark::kMillisecond);

void BM_Decode1000(benchmark::State& state)
{
    // Encoded once up front, so the rounds time decoding alone.
    const QByteArray bytes = pm::PhraseJson::encode(thousandPhrases());
    for (auto _ : state)
        benchmark::DoNotOptimize(pm::PhraseJson::decode(bytes));
}
BENCHMARK(BM_Decode1000)->Unit(benchmark::kMillisecond);

} // namespace
