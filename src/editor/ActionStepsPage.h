#pragma once

#include "editor/StepForms.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace pm {

class KindPicker;
class PMText;

// One step's card: its number, its kind header (or "Choose an action"), the
// move and remove controls when there are two steps or more, its kind
// picker and its form.
class StepCard : public QWidget {
    Q_OBJECT
public:
    StepCard(const StepFormHost& host, int index, QWidget* parent = nullptr);

    int index() const { return m_index; }
    // Null when not shown.
    QAbstractButton* kindHeader() const { return m_header; }
    KindPicker* picker() const { return m_picker; }
    QWidget* form() const { return m_form; }
    QAbstractButton* moveUpButton() const { return m_up; }
    QAbstractButton* moveDownButton() const { return m_down; }
    QAbstractButton* removeButton() const { return m_remove; }
    QWidget* waitAfterLaunchRow() const { return m_waitRow; }
    // The header's summary line, refreshed as the form is edited.
    void refreshSummary();
    QString summaryText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StepFormHost m_host;
    int m_index;
    QAbstractButton* m_header = nullptr;
    PMText* m_summary = nullptr;
    KindPicker* m_picker = nullptr;
    QWidget* m_form = nullptr;
    QAbstractButton* m_up = nullptr;
    QAbstractButton* m_down = nullptr;
    QAbstractButton* m_remove = nullptr;
    QWidget* m_waitRow = nullptr;
};

// The actions page: its title, one card per step and "Add step". Every
// change goes into the sheet's state; the cards are rebuilt when the list
// changes shape and follow edits of their fields in place.
class ActionStepsPage : public QWidget {
    Q_OBJECT
public:
    ActionStepsPage(StepFormHost host, QWidget* parent = nullptr);

    void rebuild();
    const std::vector<StepCard*>& cards() const { return m_cards; }
    PMText* titleView() const { return m_title; }
    QAbstractButton* addStepButton() const { return m_add; }

signals:
    // The state changed (the footer follows).
    void edited();

private:
    StepFormHost m_host;
    PMText* m_title = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    std::vector<StepCard*> m_cards;
    QAbstractButton* m_add = nullptr;
};

} // namespace pm
