#pragma once

#include "design/Animator.h"
#include "editor/ActionKind.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;

namespace pm {

struct ActionStepModel;
struct DesktopCommands;

// One card of the kind picker: the kind's symbol in an accent well, its
// title and a two-line subtitle. Selected, it takes the accent tint and
// border; hovered, it grows to 1.02 on a spring and casts the accent shadow.
// A click only emits clicked(): the caller decides what is selected.
class KindCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit KindCard(
        ActionKind kind, bool selected = false, QWidget* parent = nullptr, AnimationClock* clock = nullptr);
    ~KindCard() override;

    ActionKind kind() const { return m_kind; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hover; }
    double currentScale() const;
    // Marks a kind this desktop cannot run: the reason stands in place of
    // the subtitle and the card is dimmed; empty: available.
    void setUnavailable(const QString& reason);
    const QString& unavailable() const { return m_unavailable; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(bool hover);

    ActionKind m_kind;
    bool m_selected;
    bool m_hover = false;
    QString m_unavailable;
    SpringAnimator m_scale;
};

// The kinds a step's picker offers, in order: every offered kind but
// openAppThenShortcut, and without wait unless `allowWait` (the first step).
std::vector<ActionKind> offeredKinds(bool allowWait);

// What a tap on a card does to the step: the kind is set, the step counts as
// chosen and its picker closes. The form's other fields stay as they are.
void chooseKind(ActionStepModel& step, ActionKind kind);

// The grid of kind cards of one step: three equal columns, 10 apart, filled
// row by row. The card of selectedKind() is drawn selected (none when the
// kind is not offered here or none is given). A tap emits kindChosen() and
// changes nothing itself; a card this desktop cannot run (`desktop`, when
// given) is marked and takes no tap.
class KindPicker : public QWidget {
    Q_OBJECT
public:
    explicit KindPicker(bool allowWait, QWidget* parent = nullptr, const DesktopCommands* desktop = nullptr);

    // The step's kind when it has a selection, else none.
    void setSelectedKind(std::optional<ActionKind> kind);
    std::optional<ActionKind> selectedKind() const { return m_selected; }
    const std::vector<KindCard*>& cards() const { return m_cards; }
    KindCard* card(ActionKind kind) const;

signals:
    void kindChosen(ActionKind kind);

private:
    std::vector<KindCard*> m_cards;
    std::optional<ActionKind> m_selected;
};

// The header of a step that has no kind yet: a well with sparkles,
// "Choose an action" over "Pick what this step should do.". Not a button.
class ChooseActionHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChooseActionHeader(QWidget* parent = nullptr);
};

} // namespace pm
