/*
 * Forwards the display calls to the NotchHUDController it owns. Two methods do more: showFailure()
 * opens the display on the message and then turns it into a failed result, and isShowingMatching()
 * reads the controller's stage.
 */
#pragma once

#include "app/HUDPresenting.h"

#include <memory>

namespace pm {

class NotchHUDController;

// The real notch display behind the coordinator's interface.
class NotchHUDPresenter final : public HUDPresenting {
public:
    explicit NotchHUDPresenter(std::unique_ptr<NotchHUDController> controller);
    // Defined in the .cpp, where NotchHUDController is a complete type, as unique_ptr needs to
    // delete it.
    ~NotchHUDPresenter() override;

    void show(const QString& trigger, LevelSource* levels) override;
    void showMatching(const QString& trigger) override;
    void showState(const QString& message) override;
    void showHeard(const QString& caption) override;
    void showResult(const ActionResult& result) override;
    void showFailure(const QString& message) override;
    void collapse() override;
    bool isShowingMatching() const override;

    NotchHUDController& controller() { return *m_controller; }

private:
    std::unique_ptr<NotchHUDController> m_controller;
};

} // namespace pm
