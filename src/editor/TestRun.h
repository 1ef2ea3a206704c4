#pragma once

#include "core/Action.h"
#include "core/EngineTypes.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QObject;

namespace pm {

class ActionRunner;
class PMText;

// What a finished test run shows: whether it passed, and its line, "Test ran
// successfully." or "Test failed: " followed by the error in the user's words
// (userText() of actions/ActionErrorText.h, which shows every invisible
// character as an escape). The line is plain text, one line, meant for a
// label with Qt::PlainText; the tick or cross beside it is drawn, not written.
struct TestOutcome {
    bool passed = false;
    QString text;
    bool operator==(const TestOutcome&) const = default;
};
TestOutcome testOutcome(const ActionResult& result);

// Runs the action as the Test button does. `done` gets the outcome on the
// runner's thread when the run ends, unless `receiver` (not null) is gone by
// then, so a page thrown away meanwhile is not touched. Nothing here cancels
// a run (one the runner cancels is reported as a failure); each call is a run
// of its own, and the one that ends last writes last.
void startTestRun(ActionRunner& runner, const Action& action, std::int64_t postLaunchDelayMs, QObject* receiver,
    std::function<void(const TestOutcome&)> done);

// A test's outcome on one line: the green tick or red cross, then the text
// (12, secondary, wrapping), which is announced when it is shown.
class TestOutcomeLine final : public QWidget {
    Q_OBJECT
public:
    explicit TestOutcomeLine(const TestOutcome& outcome, QWidget* parent = nullptr);
    void setOutcome(const TestOutcome& outcome);
    const TestOutcome& outcome() const { return m_outcome; }
    PMText* text() const { return m_text; }

private:
    TestOutcome m_outcome;
    QWidget* m_symbol;
    PMText* m_text;
};

} // namespace pm
