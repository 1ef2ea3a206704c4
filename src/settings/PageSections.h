#pragma once

#include <QColor>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QVBoxLayout;

namespace pm {

class PMCard;
class PMInlineToggle;
class PMText;

// The scrolling body of a settings page: a column inset 22 points, its
// sections 20 apart, at most `maxWidth` wide, at the leading edge (or centred).
class PageColumn final : public QScrollArea {
    Q_OBJECT
public:
    explicit PageColumn(int maxWidth, bool centred = false, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }
    QWidget* body() const { return m_body; }
    // A section: its header (symbol and title) 8 above `card`.
    void addSection(const QString& icon, const QString& title, QWidget* card);

private:
    QWidget* m_body;
    QVBoxLayout* m_column;
};

// A line 1 point high in `color`, inset `inset` on both sides.
QWidget* makeHairline(const QColor& color, int inset = 0, QWidget* parent = nullptr);
// A card of padding 14 holding `rows` with a divider (hairline at half
// opacity, 8 above and below) between each two.
PMCard* makeRowsCard(std::initializer_list<QWidget*> rows, QWidget* parent = nullptr);
// A switch of the settings look; its label is the row's.
PMInlineToggle* makeSwitch(QWidget* parent = nullptr);
// A one-line answer under a control: plain text, wrapped, in `color`; hidden
// while empty.
PMText* makeAnswerLine(QWidget* parent = nullptr);
void showAnswer(PMText* line, const QString& text, const QColor& color);

} // namespace pm
