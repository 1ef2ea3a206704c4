/*
 * Turns a trigger list into a prepared recognition model off the main thread. refresh() cleans the
 * list, takes a new generation number and queues a build; the worker runs build() under a lock and
 * posts the result back, where finish() installs it or arms the retry timer. The generation ties
 * these steps together: the worker checks it before building and finish() checks it again, so a
 * result overtaken by newer triggers is not installed. A failed build leaves the previous model in
 * place.
 */
#include "speech/CustomLanguageModel.h"

#include "base/Paths.h"
#include "speech/CommonWords.h"
#include "speech/TriggerSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

namespace pm {

namespace {

// Builds export one after another, so that the newest build is always the
// last to write the shared model file.
std::mutex& exportMutex()
{
    // One lock for the whole process, so two objects with the same model file take turns as well.
    static std::mutex m;
    return m;
}

} // namespace

CustomLanguageModel::CustomLanguageModel(SpeechRecognizer& recognizer, QString modelFile, QObject* parent)
    : QObject(parent)
    , padding(commonEnglishWords())
    , m_recognizer(recognizer)
    , m_modelFile(modelFile.isEmpty() ? QDir(Paths::lmFolder()).filePath(QStringLiteral("triggers.bin")) : modelFile)
    , m_retry(new QTimer(this))
    , m_generation(std::make_shared<std::atomic<quint64>>(0))
    , m_log(QStringLiteral("parlomatic.speech"), QStringLiteral("custom-lm"))
{
    // Space freed, a folder made writable: nothing tells us, so a failed
    // build is simply tried again.
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        m_signature.clear();
        refresh(m_triggers);
    });
}

CustomLanguageModel::~CustomLanguageModel()
{
    ++*m_generation; // a build still running never installs into a gone object
    m_builds.waitForDone();
}

void CustomLanguageModel::refresh(const QStringList& triggers)
{
    m_triggers = triggers;
    const QStringList cleaned = cleanTriggers(triggers);
    const QString signature = triggerSignature(cleaned);
    if (signature == m_signature)
        return;
    m_signature = signature;
    m_retry->stop();
    const quint64 generation = ++*m_generation;
    if (cleaned.isEmpty()) {
        m_building = false; // the last model stays in use
        setProblem({});
        return;
    }
    m_building = true;

    QPointer<CustomLanguageModel> self(this);
    auto latest = m_generation;
    SpeechRecognizer* recognizer = &m_recognizer;
    // Copies for the worker: padding and shape are public fields that the main thread may change
    // while the build runs.
    const QString file = m_modelFile;
    const QStringList pad = padding;
    const TriggerModelShape modelShape = shape;
    m_builds.start([=] {
        Result<std::shared_ptr<const CustomModelConfig>> result
            = Result<std::shared_ptr<const CustomModelConfig>>::failure(QStringLiteral("superseded"));
        {
            std::lock_guard lock(exportMutex());
            if (latest->load() != generation)
                return; // a newer build is on its way; this one would only be overwritten
            result = build(*recognizer, cleaned, file, pad, modelShape);
        }
        // Posting through the application object brings the call onto the main thread, where self
        // can be tested: this object lives there too, so it can't vanish between the test and
        // finish().
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result = std::move(result)]() mutable {
                if (self)
                    self->finish(generation, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void CustomLanguageModel::finish(quint64 generation, Result<std::shared_ptr<const CustomModelConfig>> result)
{
    // An overtaken build leaves m_building and the problem text alone, as they describe the newer
    // request by now.
    if (generation != m_generation->load()) {
        if (onBuildFinished)
            onBuildFinished(false);
        return;
    }
    m_building = false;
    const bool ok = result.ok();
    if (ok) {
        m_config = result.value();
        m_nextRetry = std::chrono::milliseconds(0);
        setProblem({});
        emit installed();
    } else {
        m_log.error(QStringLiteral("Custom LM build failed: %1"), {pub(result.error())});
        // The same triggers build again, at the retry or when handed again.
        m_signature.clear();
        // With the default delays, failures in a row wait 30, 60, 120, 240 and 480 s, then 600 s
        // each time, as doubling 480 would pass the limit; a success starts the series over.
        m_nextRetry = m_nextRetry.count() == 0 ? retryDelay : std::min(m_nextRetry * 2, longestRetryDelay);
        m_retry->start(m_nextRetry);
        setProblem(QStringLiteral("Your phrases could not be prepared, so they are heard less well. %1 Parlomatic "
                                  "tries again by itself.")
                       .arg(result.error()));
    }
    if (onBuildFinished)
        onBuildFinished(ok);
}

void CustomLanguageModel::setProblem(const QString& problem)
{
    if (problem == m_problem)
        return;
    // Stored before the signal goes out, so a slot that reads problem() gets the new text.
    m_problem = problem;
    emit problemChanged();
}

Result<std::shared_ptr<const CustomModelConfig>> CustomLanguageModel::build(SpeechRecognizer& recognizer,
    const QStringList& cleaned, const QString& modelFile, const QStringList& padding, const TriggerModelShape& shape)
{
    using R = Result<std::shared_ptr<const CustomModelConfig>>;
    CustomModelData data;
    data.triggers = spokenTriggers(cleaned);
    QStringList words;
    for (const SpokenTrigger& t : data.triggers) {
        for (const QString& w : t.spokenWords) {
            // A word shared by several triggers is asked for once, in the order first met.
            if (!words.contains(w))
                words.append(w);
        }
    }
    auto pronunciations = recognizer.pronunciationsFor(words);
    if (!pronunciations)
        return R::failure(pronunciations.error());
    data.pronunciations = pronunciations.value();
    data.arpa = triggerArpa(data.triggers, padding, shape);

    const QString folder = QFileInfo(modelFile).absolutePath();
    if (!Paths::ensureFolder(folder))
        return R::failure(QStringLiteral("Could not create the folder %1").arg(folder));
    // The export comes only after the pronunciations and the folder are in order, and preparation
    // only after the export succeeded, since it is given that file's path.
    if (Status exported = recognizer.exportCustomModel(data, modelFile); !exported)
        return R::failure(exported.error());
    return recognizer.prepareCustomModel(modelFile, data);
}

} // namespace pm
