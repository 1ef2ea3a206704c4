#pragma once

#include "design/Animator.h"
#include "design/PMButton.h"

#include <QAbstractButton>
#include <QImage>
#include <QTimer>
#include <QUuid>
#include <QWidget>

class QPlainTextEdit;

namespace pm {

class PMText;

// How long a tile's selection and the drop zone's look take to change.
inline constexpr double feedbackLookSeconds = 0.15;

// One category tile: symbol and title on the accent gradient when selected,
// on the field colour with a hairline border otherwise. A change of
// selection on screen eases over feedbackLookSeconds.
class CategoryTile : public QAbstractButton {
    Q_OBJECT
public:
    CategoryTile(const QString& symbol, const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // 0 plain ... 1 selected, as drawn now.
    double selectedLook() const;

protected:
    void checkStateSet() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    CurveAnimator m_look;
};

// The 76-point add button of the screenshots row; while a drag is over the
// row it shows "Drop" in the accent look. The change eases over
// feedbackLookSeconds while the zone is on screen.
class DropZone : public QAbstractButton {
    Q_OBJECT
public:
    explicit DropZone(QWidget* parent = nullptr);
    void setTargeted(bool targeted);
    bool isTargeted() const { return m_targeted; }
    QString label() const;
    // 0 the add look ... 1 the drop look, as drawn now.
    double targetedLook() const;
    QSize sizeHint() const override { return {76, 76}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QString labelFor(bool targeted);
    void paintContent(QPainter& p, bool targeted, const QColor& color) const;

    bool m_targeted = false;
    CurveAnimator m_look;
};

// A screenshot's thumbnail with its remove button over the top-right corner.
class Thumbnail : public QWidget {
    Q_OBJECT
public:
    Thumbnail(const QUuid& id, const QImage& preview, QWidget* parent = nullptr);
    QUuid id() const { return m_id; }
    QAbstractButton* removeButton() const { return m_remove; }
    // The image's square inside the widget; the rest is room for the button.
    static QRect imageRect() { return {0, 6, 76, 76}; }
    QSize sizeHint() const override { return {82, 82}; }

signals:
    void removeRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUuid m_id;
    QImage m_preview;
    QAbstractButton* m_remove;
};

// The message editor in its rounded well, with the category's placeholder
// over it while it is empty.
class MessageEditor : public QWidget {
    Q_OBJECT
public:
    explicit MessageEditor(QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return m_edit; }
    PMText* placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updatePlaceholder();
    QPlainTextEdit* m_edit;
    PMText* m_placeholder;
};

// The error box: the red notice and the mail fallback's button.
class ErrorBox : public QWidget {
    Q_OBJECT
public:
    explicit ErrorBox(QWidget* parent = nullptr);
    void setText(const QString& text);
    PMText* textView() const { return m_text; }
    PMButton* mailButton() const { return m_mail; }
    // When no mail program took the message: `note` says so, and the copy
    // button puts `message` on the clipboard. An empty note takes both away.
    void offerCopy(const QString& note, const QString& message);
    PMText* copyNote() const { return m_copyNote; }
    PMButton* copyButton() const { return m_copy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PMText* m_text;
    PMButton* m_mail;
    PMText* m_copyNote;
    PMButton* m_copy;
    QString m_message;
};

// The Send button, with a small white spinner before "Sending…" while a
// report is on its way.
class SendButton : public PMButton {
    Q_OBJECT
public:
    explicit SendButton(QWidget* parent = nullptr);
    void setSending(bool sending);
    bool isSending() const { return m_sending; }
    QString shownLabel() const { return m_sending ? QStringLiteral("Sending…") : QStringLiteral("Send"); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_sending = false;
    int m_phase = 0;
    QTimer m_spin;
};

} // namespace pm
