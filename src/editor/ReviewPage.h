#pragma once

#include "editor/CompletionSection.h"

#include <QWidget>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace pm {

class ApplicationCatalog;
class PMText;
struct SheetModel;

// The last page: the phrase card, the chain of steps, the completion
// section and the outcome of the last test run. Only the completion section
// writes (the completion fields); the rest shows the state.
class ReviewPage : public QWidget {
    Q_OBJECT
public:
    ReviewPage(SheetModel& model, std::shared_ptr<const ApplicationCatalog> applications, CompletionServices services,
        QWidget* parent = nullptr);

    // Shows the state again (trigger, steps, test result).
    void refresh();

    PMText* triggerLine() const { return m_trigger; }
    PMText* cooldownLine() const { return m_cooldown; }
    PMText* actionsCaption() const { return m_actionsCaption; }
    const std::vector<QWidget*>& stepRows() const { return m_rows; }
    // The arrows between the rows, one fewer than the rows.
    int arrowCount() const { return m_arrows; }
    CompletionSection* completionSection() const { return m_completion; }
    // Null until a test has run.
    QWidget* testRow() const { return m_testRow; }
    PMText* testText() const { return m_testText; }

signals:
    void edited();

private:
    SheetModel& m_model;
    std::shared_ptr<const ApplicationCatalog> m_applications;
    PMText* m_trigger = nullptr;
    PMText* m_cooldown = nullptr;
    PMText* m_actionsCaption = nullptr;
    QVBoxLayout* m_chain = nullptr;
    std::vector<QWidget*> m_rows;
    int m_arrows = 0;
    CompletionSection* m_completion = nullptr;
    QVBoxLayout* m_testSlot = nullptr;
    QWidget* m_testRow = nullptr;
    PMText* m_testText = nullptr;
};

} // namespace pm
