#pragma once

#include <QDialog>

namespace pm {

class PMButton;
class PMText;

// "Delete this phrase?" with the trigger quoted, as plain text: Delete
// accepts, Cancel (or closing it any way) rejects. Deletes itself when closed.
class PhraseDeleteConfirmation final : public QDialog {
    Q_OBJECT
public:
    explicit PhraseDeleteConfirmation(const QString& trigger, QWidget* parent = nullptr);

    PMText* titleView() const { return m_title; }
    PMText* messageView() const { return m_message; }
    PMButton* deleteButton() const { return m_delete; }
    PMButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PMText* m_title;
    PMText* m_message;
    PMButton* m_delete;
    PMButton* m_cancel;
};

} // namespace pm
