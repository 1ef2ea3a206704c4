#pragma once

#include "base/Logger.h"
#include "platform/SpeechRecognizer.h"
#include "speech/TriggerLanguageModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace pm {

// The recogniser engine's custom language model: built in the background
// from the triggers, exported to lm/triggers.bin and handed to every new
// recognition session once it is ready. A rebuild starts only when the set of
// triggers changes. Lives on the main thread.
class CustomLanguageModel final : public QObject {
    Q_OBJECT
public:
    // `modelFile` defaults to triggers.bin in the product's lm folder.
    explicit CustomLanguageModel(SpeechRecognizer& recognizer, QString modelFile = {}, QObject* parent = nullptr);
    ~CustomLanguageModel() override;

    // Starts a build when the cleaned triggers' signature differs from the
    // last one; returns at once.
    void refresh(const QStringList& triggers);
    // The engine's stop() calls this. A running build that is still the newest
    // goes on and installs: its triggers are still the current ones, and the
    // same triggers handed again start no new build. Only a build overtaken by
    // a newer one is dropped.
    void cancelBuild() {}

    // The prepared model, absent until a build completed.
    std::shared_ptr<const CustomModelConfig> config() const { return m_config; }
    const QString& signature() const { return m_signature; }
    bool isBuilding() const { return m_building; }
    // Why the newest build failed, for the user; empty once one installed.
    // A failed build is tried again after retryDelay (doubling up to
    // longestRetryDelay), and with the next change of triggers.
    const QString& problem() const { return m_problem; }
    std::chrono::milliseconds retryDelay{30'000};
    std::chrono::milliseconds longestRetryDelay{600'000};

    TriggerModelShape shape;
    QStringList padding; // defaults to commonEnglishWords()

    // Called on the main thread after a build installed its model, and for
    // tests after a build ended either way (`installed` tells which).
    std::function<void(bool installed)> onBuildFinished;

    // The build itself, run in the background; blocking.
    static Result<std::shared_ptr<const CustomModelConfig>> build(SpeechRecognizer& recognizer,
        const QStringList& cleaned, const QString& modelFile, const QStringList& padding,
        const TriggerModelShape& shape);

signals:
    // A build installed its model (on the main thread, before onBuildFinished).
    void installed();
    void problemChanged();

private:
    void finish(quint64 generation, Result<std::shared_ptr<const CustomModelConfig>> result);
    void setProblem(const QString& problem);

    SpeechRecognizer& m_recognizer;
    QString m_modelFile;
    QString m_signature;
    QStringList m_triggers; // as last refreshed, for a retry
    QString m_problem;
    QTimer* m_retry;
    std::chrono::milliseconds m_nextRetry{0};
    std::shared_ptr<const CustomModelConfig> m_config;
    // Bumped by every refresh that changes the signature; a build installs
    // only while its generation is the newest.
    std::shared_ptr<std::atomic<quint64>> m_generation;
    bool m_building = false;
    Logger m_log;
    // Builds run here, and the destructor waits for one under way: it uses
    // the recogniser, which must not go before it.
    QThreadPool m_builds;
};

} // namespace pm
