#include "editor/TestRun.h"

#include "actions/ActionErrorText.h"
#include "actions/ActionRunner.h"
#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/SheetWidgets.h"

#include <QHBoxLayout>
#include <QPointer>

namespace pm {

TestOutcome testOutcome(const ActionResult& result)
{
    if (result.isSuccess())
        return {true, QStringLiteral("Test ran successfully.")};
    return {false, QStringLiteral("Test failed: ") + userText(*result.error)};
}

void startTestRun(ActionRunner& runner, const Action& action, std::int64_t postLaunchDelayMs, QObject* receiver,
    std::function<void(const TestOutcome&)> done)
{
    // The runner finishes its futures on its own thread, so the continuations
    // run there; the guard drops the outcome for a receiver that is gone.
    auto report = [receiver = QPointer<QObject>(receiver), done = std::move(done)](const ActionResult& result) {
        if (receiver)
            done(testOutcome(result));
    };
    runner.run(action, postLaunchDelayMs)
        .then([report](const ActionResult& result) { report(result); })
        // Qt 6.4 passes a cancellation on to onCanceled only when no onFailed
        // comes between them.
        .onCanceled([report] { report(failureText(QStringLiteral("The action was cancelled"))); })
        .onFailed([report] { report(failureText(QStringLiteral("Unknown error"))); });
}

TestOutcomeLine::TestOutcomeLine(const TestOutcome& outcome, QWidget* parent) : QWidget(parent), m_outcome(outcome)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QSize side(int(symbols::boxSide(13)), int(symbols::boxSide(13)));
    m_symbol = new PaintedBox(
        side,
        [this](QPainter& p, const QRectF& r) {
            symbols::paint(p,
                m_outcome.passed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"), r, 13,
                QFont::Normal, m_outcome.passed ? PMTheme::green : PMTheme::red);
        },
        this);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    m_text = new PMText(outcome.text, fonts::font(12), PMTheme::textSecondary, this);
    m_text->setWrap(true);
    m_text->setAnnounced(true);
    layout->addWidget(m_text, 1);
}

void TestOutcomeLine::setOutcome(const TestOutcome& outcome)
{
    m_outcome = outcome;
    m_symbol->update();
    // The same line again is still a new result, and is heard again.
    if (m_text->text() == outcome.text && m_text->isVisible())
        a11y::announce(m_text);
    m_text->setText(outcome.text);
}

} // namespace pm
