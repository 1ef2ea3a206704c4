#pragma once

#include <QWidget>

class QLineEdit;

namespace pm {

// A single-line text field of the settings look: a rounded well 8 in the
// field colour with a hairline border (accent while focused) and a borderless
// line edit inside, 13-pixel text, monospaced on request.
class PMTextField : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit PMTextField(const QString& placeholder = {}, bool monospaced = false, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    bool isMonospaced() const { return m_monospaced; }
    QLineEdit* lineEdit() const { return m_edit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Every keystroke, and every setText that changes the text.
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    bool m_monospaced;
};

} // namespace pm
