#pragma once

#include "design/Animator.h"
#include "editor/StepForms.h"

#include <QAbstractButton>
#include <QUuid>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace pm {

class KindPicker;
class PMText;
class MoveLayer;
class RevealBox;

// One step's card: its number, its kind header (or "Choose an action"), the
// move and remove controls when there are two steps or more, its kind
// picker and its form. The picker's section opens and shuts as far as
// `pickerReveal` says (0 shut ... 1 open); a picker the step no longer shows
// but that is still shutting is drawn and takes no clicks.
class StepCard : public QWidget {
    Q_OBJECT
public:
    StepCard(const StepFormHost& host, int index, QWidget* parent = nullptr, double pickerReveal = 1.0);

    int index() const { return m_index; }
    QUuid stepId() const { return m_id; }
    // Null when not shown.
    QAbstractButton* kindHeader() const { return m_header; }
    // The picker the step shows; null when it shows none (also while one is
    // still shutting).
    KindPicker* picker() const { return m_picker; }
    void setPickerReveal(double fraction);
    // How far the picker section is open now; 0 without one.
    double pickerReveal() const;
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
    QUuid m_id;
    QAbstractButton* m_header = nullptr;
    PMText* m_summary = nullptr;
    KindPicker* m_picker = nullptr;
    QWidget* m_form = nullptr;
    QAbstractButton* m_up = nullptr;
    QAbstractButton* m_down = nullptr;
    QAbstractButton* m_remove = nullptr;
    QWidget* m_waitRow = nullptr;
    RevealBox* m_pickerBox = nullptr;
};

// The actions page: its title, one card per step and "Add step". Every
// change goes into the sheet's state; the cards are rebuilt when the list
// changes shape and follow edits of their fields in place. A picker that
// opens or shuts (the kind header, a choice) does so on a spring; a new
// step's picker is simply there.
class ActionStepsPage : public QWidget {
    Q_OBJECT
public:
    ActionStepsPage(StepFormHost host, QWidget* parent = nullptr);
    ~ActionStepsPage() override;

    void rebuild();
    const std::vector<StepCard*>& cards() const { return m_cards; }
    // How far step `index`'s picker section is open now (0 ... 1).
    double pickerReveal(int index) const;
    // A moved step's card slides from where it stood: 0 just moved ... 1 in
    // its place.
    double moveProgress() const;
    PMText* titleView() const { return m_title; }
    QAbstractButton* addStepButton() const { return m_add; }

signals:
    // The state changed (the footer follows).
    void edited();

private:
    static QString controlName(const QWidget* control);
    void refocus(const QUuid& step, const QString& name, int index);
    StepFormHost m_host;
    PMText* m_title = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    std::vector<StepCard*> m_cards;
    QAbstractButton* m_add = nullptr;
    // Per step, by its id, so that a rebuild keeps the motion going.
    std::map<QUuid, std::unique_ptr<SpringAnimator>> m_reveals;
    MoveLayer* m_moveLayer = nullptr;
    SpringAnimator m_moveSpring;
};

} // namespace pm
