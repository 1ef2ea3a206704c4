#include "app/NotchHUDPresenter.h"

#include "hud/NotchHUDController.h"

namespace pm {

NotchHUDPresenter::NotchHUDPresenter(std::unique_ptr<NotchHUDController> controller)
    : m_controller(std::move(controller))
{
}

NotchHUDPresenter::~NotchHUDPresenter() = default;

void NotchHUDPresenter::show(const QString& trigger, LevelSource* levels) { m_controller->show(trigger, levels); }
void NotchHUDPresenter::showMatching(const QString& trigger) { m_controller->showMatching(trigger); }
void NotchHUDPresenter::showState(const QString& message) { m_controller->showState(message); }
void NotchHUDPresenter::showHeard(const QString& caption) { m_controller->showHeard(caption); }
void NotchHUDPresenter::showResult(const ActionResult& result) { m_controller->showResult(result); }
void NotchHUDPresenter::showFailure(const QString& message)
{
    // The pill opens on the message and turns to the failure at once, the
    // way a failed phrase ends, and closes after the same time.
    m_controller->show(message, nullptr);
    m_controller->showResult(ActionResult::failure(ActionError::unknown(message)));
}
void NotchHUDPresenter::collapse() { m_controller->collapse(); }

bool NotchHUDPresenter::isShowingMatching() const { return m_controller->stage().kind() == HUDStageKind::matching; }

} // namespace pm
