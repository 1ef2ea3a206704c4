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

    // Called on the main thread each time a build installed a new model.
    void setInstalledHandler(std::function<void()> handler) { m_onInstalled = std::move(handler); }

protected:
    void notifyInstalled()
    {
        if (m_onInstalled)
            m_onInstalled();
    }

private:
    std::function<void()> m_onInstalled;
};

// The trigger model built from the triggers in the background.
class TriggerModelProvider final : public CustomModelProvider {
public:
    explicit TriggerModelProvider(std::unique_ptr<CustomLanguageModel> model);
    ~TriggerModelProvider() override;

    void refresh(const QStringList& triggers) override;
    void cancelBuild() override;
    std::shared_ptr<const CustomModelConfig> config() const override;
    CustomLanguageModel& model() { return *m_model; }

private:
    std::unique_ptr<CustomLanguageModel> m_model;
};

} // namespace pm
