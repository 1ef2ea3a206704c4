#pragma once

#include "core/Phrase.h"
#include "design/Animator.h"
#include "editor/ActionFormState.h"
#include "editor/TestRun.h"
#include "settings/PhraseDeleteConfirmation.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pm {

class PMInlineToggle;
class PMText;

// A 28-point circle button with one symbol: the row's Test, Edit and Delete.
class RowIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    RowIconButton(const QString& symbol, const QColor& color, const QString& help, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
};

// One phrase of the phrases page: its switch, action icon, trigger and
// summary, chips and the Test, Edit and Delete buttons, which brighten while
// the pointer is over the card. It changes nothing itself: every change is a
// callback, and the page hands it the stored phrase again.
class PhraseRow final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(bool enabled)> onToggle;
        std::function<void()> onEdit;
        std::function<void()> onDelete; // after the user confirmed
        std::function<void()> onTest;
    };

    PhraseRow(const Phrase& phrase, const SummaryContext& summaries, Callbacks callbacks, QWidget* parent = nullptr,
        AnimationClock* clock = nullptr);
    ~PhraseRow() override;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Shows a changed phrase (the switch moves only through this).
    void setPhrase(const Phrase& phrase);
    const Phrase& phrase() const { return m_phrase; }
    // The last Test's outcome, on a line under the card's controls.
    void showTestOutcome(const TestOutcome& outcome);
    // Null until a test has ended.
    TestOutcomeLine* testOutcomeLine() const { return m_outcome; }

    bool isHovered() const { return m_hover; }
    double buttonsOpacity() const { return m_buttonsOpacity.value(); }
    // The delete confirmation while it is open, else null.
    PhraseDeleteConfirmation* confirmation() const { return m_confirm; }

    PMInlineToggle* toggle() const { return m_toggle; }
    QWidget* iconView() const { return m_icon; }
    PMText* triggerView() const { return m_trigger; }
    PMText* summaryView() const { return m_summary; }
    QStringList chips() const;
    RowIconButton* testButton() const { return m_test; }
    RowIconButton* editButton() const { return m_edit; }
    RowIconButton* deleteButton() const { return m_delete; }

    static constexpr double disabledOpacity = 0.65;
    static constexpr double idleButtonsOpacity = 0.55;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refresh();
    void confirmDelete();
    void applyButtonsOpacity();

    Phrase m_phrase;
    SummaryContext m_summaries;
    Callbacks m_callbacks;
    bool m_hover = false;
    CurveAnimator m_buttonsOpacity;
    PMInlineToggle* m_toggle;
    QWidget* m_icon;
    PMText* m_trigger;
    PMText* m_summary;
    QWidget* m_chips;
    RowIconButton* m_test;
    RowIconButton* m_edit;
    RowIconButton* m_delete;
    QVBoxLayout* m_column;
    TestOutcomeLine* m_outcome = nullptr;
    QPointer<PhraseDeleteConfirmation> m_confirm;
};

} // namespace pm
