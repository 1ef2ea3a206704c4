#pragma once

#include <QWidget>

class QVBoxLayout;

namespace pm {

// A container on a rounded rectangle 12 in the card colour with a hairline
// border at half opacity; its content is inset by `padding` on every side
// and the card takes the content's size.
class PMCard : public QWidget {
    Q_OBJECT
public:
    explicit PMCard(double padding = 16, QWidget* parent = nullptr);

    // Replaces the content (the card takes ownership).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // For several children stacked in the card.
    QVBoxLayout* contentLayout() const { return m_layout; }
    double padding() const { return m_padding; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_padding;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};

} // namespace pm
