#include "editor/OptionGrid.h"

#include "core/Commands.h"
#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pm {

namespace {
constexpr double kPadH = 10;
constexpr double kPadV = 8;
constexpr double kSpacing = 8;
constexpr double kSymbolSize = 12;

QFont titleFont() { return fonts::font(11, QFont::Medium); }

template <typename Command>
std::vector<OptionItem> optionsOf(std::span<const Command> commands)
{
    std::vector<OptionItem> out;
    for (Command c : commands)
        out.push_back({rawValue(c), title(c), symbolName(c)});
    return out;
}
} // namespace

std::vector<OptionItem> windowActionOptions() { return optionsOf(allWindowActions()); }
std::vector<OptionItem> systemActionOptions() { return optionsOf(allSystemActions()); }

OptionTile::OptionTile(OptionItem option, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_option(std::move(option))
    , m_selected(selected)
{
    setText(m_option.title);
    setShortcut(QKeySequence()); // titles are plain text, no mnemonics
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_option.title);
    setToolTip(m_option.title);
    // One option of the grid is chosen: a radio button, checked when it is.
    a11y::setRole(this, QAccessible::RadioButton);
    a11y::setSelected(this, m_selected);
}

void OptionTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    a11y::setSelected(this, selected);
    update();
}

QSize OptionTile::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    const double w = kPadH + symbols::boxSide(kSymbolSize) + kSpacing + fm.horizontalAdvance(text()) + kPadH;
    const double h = std::max(fm.height(), symbols::boxSide(kSymbolSize)) + 2 * kPadV;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

// Flexible columns of at least 10 points: the title is cut off, not the grid.
QSize OptionTile::minimumSizeHint() const { return {10, sizeHint().height()}; }

void OptionTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QColor fill = m_selected ? PMTheme::accentSoft : m_hover ? PMTheme::raised : PMTheme::field;
    const QColor border
        = m_selected ? palette::withAlpha(PMTheme::accent, 0.6) : palette::withAlpha(PMTheme::hairline, 0.5);
    shapes::fillAndBorder(p, bounds, 8, fill, border, 1);

    p.setClipRect(bounds.adjusted(1, 1, -1, -1));
    const double side = symbols::boxSide(kSymbolSize);
    const QRectF symbolFrame(kPadH, (height() - side) / 2, side, side);
    symbols::paint(p, m_option.icon, symbolFrame, kSymbolSize, QFont::Normal,
        m_selected ? PMTheme::accent : PMTheme::textSecondary);

    const QFontMetricsF fm(titleFont());
    const double left = symbolFrame.right() + kSpacing;
    const double room = std::max(0.0, width() - kPadH - left);
    p.setFont(titleFont());
    p.setPen(PMTheme::textPrimary);
    p.drawText(QPointF(left, (height() - fm.height()) / 2 + fm.ascent()), fm.elidedText(text(), Qt::ElideRight, room));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::withAlpha(PMTheme::accent, 0.8), 1.5));
        p.drawPath(shapes::continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), 7));
    }
}

void OptionTile::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OptionTile::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

OptionGrid::OptionGrid(const QString& title, std::vector<OptionItem> options, int columns, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QFont captionFont = fonts::font(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    m_caption = new PMText(title.toUpper(), captionFont, PMTheme::textTertiary, this);
    column->addWidget(m_caption);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    columns = std::max(1, columns);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* tile = new OptionTile(options[i], false, this);
        grid->addWidget(tile, int(i) / columns, int(i) % columns);
        connect(tile, &QAbstractButton::clicked, this, [this, id = options[i].id] { emit optionSelected(id); });
        m_tiles.push_back(tile);
    }
    column->addLayout(grid);
}

void OptionGrid::setSelectedID(const QString& id)
{
    m_selectedID = id;
    for (OptionTile* tile : m_tiles)
        tile->setSelected(tile->option().id == id);
}

} // namespace pm
