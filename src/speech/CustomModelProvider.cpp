/*
 * Connects the speech engine to the model it owns: calls go straight down to the model, and the
 * model's Qt signals come back up as the base class's handlers.
 */
#include "speech/CustomModelProvider.h"

#include "speech/CustomLanguageModel.h"

namespace pm {

TriggerModelProvider::TriggerModelProvider(std::unique_ptr<CustomLanguageModel> model) : m_model(std::move(model))
{
    QObject::connect(m_model.get(), &CustomLanguageModel::installed, [this] { notifyInstalled(); });
    QObject::connect(m_model.get(), &CustomLanguageModel::problemChanged, [this] { notifyProblem(); });
}

// Defined here because deleting through the unique_ptr needs the complete CustomLanguageModel.
TriggerModelProvider::~TriggerModelProvider() = default;

void TriggerModelProvider::refresh(const QStringList& triggers) { m_model->refresh(triggers); }

void TriggerModelProvider::cancelBuild() { m_model->cancelBuild(); }

std::shared_ptr<const CustomModelConfig> TriggerModelProvider::config() const { return m_model->config(); }

QString TriggerModelProvider::problem() const { return m_model->problem(); }

} // namespace pm
