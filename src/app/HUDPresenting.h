#pragma once

#include "core/EngineTypes.h"

#include <QString>

namespace pm {

class LevelSource;

// What the coordinator asks of the notch display: the calls below and whether
// the matching animation is what shows now. Main thread.
class HUDPresenting {
public:
    virtual ~HUDPresenting() = default;

    // A fired trigger with live level bars; `levels` may be null and must
    // outlive the show (until the next show or collapse).
    virtual void show(const QString& trigger, LevelSource* levels) = 0;
    virtual void showMatching(const QString& trigger) = 0;
    virtual void showState(const QString& message) = 0;
    virtual void showHeard(const QString& caption) = 0;
    virtual void showResult(const ActionResult& result) = 0;
    // A failure of no phrase (the phrase file could not be read), shown as a
    // failed action's result is: notices do not cover it.
    virtual void showFailure(const QString& message) = 0;
    virtual void collapse() = 0;
    virtual bool isShowingMatching() const = 0;
};

} // namespace pm
