#include "editor/TestRun.h"

#include "actions/ActionErrorText.h"
#include "actions/ActionRunner.h"

#include <QPointer>

namespace pm {

QString testResultText(const ActionResult& result)
{
    if (result.isSuccess())
        return QStringLiteral("✓ Test ran successfully.");
    return QStringLiteral("✗ Test failed: ") + describe(*result.error);
}

void startTestRun(ActionRunner& runner, const Action& action, std::int64_t postLaunchDelayMs, QObject* receiver,
    std::function<void(const QString&)> done)
{
    // The runner finishes its futures on its own thread, so the continuations
    // run there; the guard drops the line for a receiver that is gone.
    auto report = [receiver = QPointer<QObject>(receiver), done = std::move(done)](const ActionResult& result) {
        if (receiver)
            done(testResultText(result));
    };
    runner.run(action, postLaunchDelayMs)
        .then([report](const ActionResult& result) { report(result); })
        // Qt 6.4 passes a cancellation on to onCanceled only when no onFailed
        // comes between them.
        .onCanceled([report] { report(failureText(QStringLiteral("The action was cancelled"))); })
        .onFailed([report] { report(failureText(QStringLiteral("Unknown error"))); });
}

} // namespace pm
