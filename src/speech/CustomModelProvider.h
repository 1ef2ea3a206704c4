#pragma once

#include "platform/SpeechRecognizer.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace pm {

class CustomLanguageModel;

// Where the recogniser engine gets the custom language model that every new
// session listens with. Main thread.
class CustomModelProvider {
public:
    virtual ~CustomModelProvider() = default;
    // The triggers as setContextualStrings() got them, whole; returns at once.
    virtual void refresh(const QStringList& triggers) = 0;
    // The engine stopped: a build running for it may give up.
    virtual void cancelBuild() = 0;
    // The model for the next session; absent until a build completed.
    virtual std::shared_ptr<const CustomModelConfig> config() const = 0;

    // Why the newest build failed; empty once one succeeded.
    virtual QString problem() const { return {}; }

    // Called on the main thread each time a build installed a new model.
    void setInstalledHandler(std::function<void()> handler) { m_onInstalled = std::move(handler); }
    // Called on the main thread when problem() changed.
    void setProblemHandler(std::function<void()> handler) { m_onProblem = std::move(handler); }

protected:
    void notifyInstalled()
    {
        if (m_onInstalled)
            m_onInstalled();
    }
    void notifyProblem()
    {
        if (m_onProblem)
            m_onProblem();
    }

private:
    std::function<void()> m_onInstalled;
    std::function<void()> m_onProblem;
};

// The trigger model built from the triggers in the background.
class TriggerModelProvider final : public CustomModelProvider {
public:
    explicit TriggerModelProvider(std::unique_ptr<CustomLanguageModel> model);
    ~TriggerModelProvider() override;

    void refresh(const QStringList& triggers) override;
    void cancelBuild() override;
    std::shared_ptr<const CustomModelConfig> config() const override;
    QString problem() const override;
    CustomLanguageModel& model() { return *m_model; }

private:
    std::unique_ptr<CustomLanguageModel> m_model;
};

} // namespace pm
