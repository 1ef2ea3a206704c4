#pragma once

#include "editor/ActionFormState.h"

#include <QAbstractButton>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QMenu;

namespace pm {

// A page's control that Tab reaches after the page's others, whenever it was
// made (a property set to true on it; the sheet reads it).
inline constexpr char tabsLastOnPage[] = "pmTabsLastOnPage";

class ApplicationCatalog;
class PMText;

// The small pieces the sheet's pages share, in the settings look.

// A pop-up menu of the sheet in the dark palette: raised panel, hairline
// border, accent-soft highlight, a tick in the accent; at most `maxHeight`
// high, scrolling the rest, so a long list never fills the screen.
void styleSheetMenu(QMenu& menu, int maxHeight);

// A widget that paints itself with a function; for the sheet's fixed shapes.
class PaintedBox : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    PaintedBox(QSize size, Painter paint, QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    Painter m_paint;
};

// A rounded rectangle of `radius` behind the panel's children, filled, with
// a 1-point border inside its edge unless the border is transparent.
class RoundedPanel : public QWidget {
public:
    // A symbol centred on the panel, which makes it a well.
    struct Symbol {
        QString name;
        double size = 0;
        QFont::Weight weight = QFont::Normal;
        QColor tint;
    };
    RoundedPanel(double radius, QColor fill, QColor border, QWidget* parent = nullptr);
    // A square well of `side` with `symbol` on it.
    RoundedPanel(int side, double radius, QColor fill, Symbol symbol, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    QColor m_fill;
    QColor m_border;
    std::optional<Symbol> m_symbol;
};

// A 1-point line in the hairline colour across its parent's width.
QWidget* hairlineDivider(QWidget* parent);

// The symbol at 12 in the accent, the title at 14 semibold, then nothing:
// a page's section heading. Returns its title for tests to read.
QHBoxLayout* sectionHeader(const QString& icon, const QString& title, QWidget* parent, PMText** titleOut = nullptr);

// A caption 110 wide (11 semibold, secondary), the control, a flexible space.
QHBoxLayout* formRow(const QString& caption, QWidget* control, QWidget* parent);

// The step's position plus one, white on a 26-point gradient circle; with
// the accent shadow that the step rows add, when asked.
QWidget* stepNumberBadge(int index, bool withShadow, QWidget* parent);
// The badge's circle painted into `circle` (26 by 26), the shadow under it.
void paintStepNumberBadge(QPainter& p, const QRectF& circle, int index, bool withShadow);
// A 36-point accent-tint tile with a symbol: the kind's at `symbolSize` or a
// command's at 18.
QWidget* kindIconBadge(ActionKind kind, double symbolSize, QWidget* parent);
QWidget* symbolTile(const QString& symbol, QWidget* parent);
// The icon of a step: the application's own for application steps when it is
// installed, the command's symbol for window and system steps, else the kind's.
// Without a catalog the application is looked up by its desktop entry.
QWidget* stepIcon(const ActionFormState& form, const ApplicationCatalog* applications, QWidget* parent);
// The application's own icon of an application step, else a null icon.
QIcon stepApplicationIcon(const ActionFormState& form, const ApplicationCatalog* applications);
// The same icon painted into `frame` (36 by 36), given what
// stepApplicationIcon() found; the demonstration draws its rows with it.
void paintStepIcon(QPainter& p, const QRectF& frame, const ActionFormState& form, const QIcon& applicationIcon);

// The kind's title (13 semibold) over the form's one-line summary (11, tertiary).
QWidget* stepTexts(const ActionFormState& form, const SummaryContext& host, QWidget* parent);

// A warning (yellow triangle) or tip (accent bulb) hint box.
enum class HintLook { warning, tip };
QWidget* hintBox(HintLook look, const QString& text, QWidget* parent);

// A plain button with a painted label: the control circles of the step
// cards, the option pills and the record and clear buttons.
class SheetButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&, const SheetButton&)>;
    SheetButton(QSize size, Painter paint, QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_size;
    Painter m_paint;
};

// A 30-point control circle (move up, move down): the accent look when
// `enabledLook`, else the faded one.
SheetButton* controlCircle(const QString& symbol, bool enabledLook, QWidget* parent);
// The red remove circle.
SheetButton* removeCircle(QWidget* parent);
// An option pill: white on the gradient when selected.
SheetButton* optionPill(const QString& title, bool selected, QWidget* parent);

} // namespace pm
