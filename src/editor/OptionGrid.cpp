/*
 * Turns the window and system commands into option items and shows them as a captioned grid of
 * tiles that behave like radio buttons. optionsOf() pairs each command with the reason the desktop
 * lacks it, and that string, empty or not, decides how OptionTile looks and whether OptionGrid
 * listens to its clicks. A click travels out as optionSelected() with the tile's id and changes no
 * state here. The selection moves only when the owner answers with setSelectedID(), which passes
 * the result down to each tile.
 */
#include "editor/OptionGrid.h"

#include "core/Commands.h"
#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/DesktopCommands.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QStringList>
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
std::vector<OptionItem> optionsOf(std::span<const Command> commands, const DesktopCommands& desktop)
{
    std::vector<OptionItem> out;
    // The braces fill OptionItem by position: id, title, icon, unavailable. All four are strings,
    // so reordering the struct's fields would still compile and mix them up.
    for (Command c : commands)
        out.push_back({rawValue(c), commandTitle(c), symbolName(c), desktop.missing(c)});
    return out;
}
} // namespace

std::vector<OptionItem> windowActionOptions(const DesktopCommands& desktop)
{
    return optionsOf(allWindowActions(), desktop);
}
std::vector<OptionItem> systemActionOptions(const DesktopCommands& desktop)
{
    return optionsOf(allSystemActions(), desktop);
}

// The parameter is moved into m_option, so the body must read the member and not `option`.
OptionTile::OptionTile(OptionItem option, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_option(std::move(option))
    , m_selected(selected)
{
    setText(m_option.title);
    // setText() derives a shortcut from an ampersand in the text, so this has to come after it.
    setShortcut(QKeySequence()); // titles are plain text, no mnemonics
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_option.title);
    const bool missing = !m_option.unavailable.isEmpty();
    setToolTip(missing ? m_option.title + QStringLiteral(" \u2014 ") + m_option.unavailable : m_option.title);
    setAccessibleDescription(m_option.unavailable);
    if (missing)
        setCursor(Qt::ArrowCursor);
    // One option of the grid is chosen: a radio button, checked when it is.
    a11y::setRole(this, QAccessible::RadioButton);
    a11y::setSelected(this, m_selected);
}

void OptionTile::setSelected(bool selected)
{
    // OptionGrid calls this on each tile for every selection, so unchanged tiles leave here
    // without a repaint or an accessibility update.
    if (m_selected == selected)
        return;
    m_selected = selected;
    a11y::setSelected(this, selected);
    update();
}

QSize OptionTile::sizeHint() const
{
    // Must use the same font, paddings and symbol box as paintEvent(), or titles would be cut off
    // at the hinted width.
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
    const bool missing = !m_option.unavailable.isEmpty();
    // Selection wins over hover, and an unavailable tile does not lighten under the pointer. A
    // selected one that is unavailable still gets the accent fill, with a dimmed title.
    const QColor fill = m_selected ? PMTheme::accentSoft : m_hover && !missing ? PMTheme::raised : PMTheme::field;
    const QColor border
        = m_selected ? palette::withAlpha(PMTheme::accent, 0.6) : palette::withAlpha(PMTheme::hairline, 0.5);
    shapes::fillAndBorder(p, bounds, 8, fill, border, 1);

    p.setClipRect(bounds.adjusted(1, 1, -1, -1));
    const double side = symbols::boxSide(kSymbolSize);
    const QRectF symbolFrame(kPadH, (height() - side) / 2, side, side);
    symbols::paint(p, m_option.icon, symbolFrame, kSymbolSize, QFont::Normal,
        m_selected    ? PMTheme::accent
            : missing ? PMTheme::textTertiary
                      : PMTheme::textSecondary);

    const QFontMetricsF fm(titleFont());
    const double left = symbolFrame.right() + kSpacing;
    // What is left for the title after the symbol and both paddings. With a symbol box of 20 the
    // title starts at 38, so a tile 120 wide leaves 72; at the minimum width of 10 it is 0 rather
    // than negative.
    const double room = std::max(0.0, width() - kPadH - left);
    p.setFont(titleFont());
    p.setPen(missing ? PMTheme::textTertiary : PMTheme::textPrimary);
    // Drawing at a point places the baseline there, hence the ascent added to the centred top.
    p.drawText(QPointF(left, (height() - fm.height()) / 2 + fm.ascent()), fm.elidedText(text(), Qt::ElideRight, room));
    // The clip set above still applies, so along the straight edges only the inner half of this
    // stroke shows.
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
    // The tile loop divides by this count, so zero or less becomes one column.
    columns = std::max(1, columns);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* tile = new OptionTile(options[i], false, this);
        // With 3 columns, option 4 lands in row 1, column 1, both counted from 0.
        grid->addWidget(tile, int(i) / columns, int(i) % columns);
        // One this desktop lacks is never newly chosen; a step that holds it keeps it.
        if (options[i].unavailable.isEmpty())
            connect(tile, &QAbstractButton::clicked, this, [this, id = options[i].id] { emit optionSelected(id); });
        m_tiles.push_back(tile);
    }
    column->addLayout(grid);
    QStringList missing;
    for (const OptionItem& option : options)
        if (!option.unavailable.isEmpty())
            missing << option.title;
    if (!missing.isEmpty()) {
        m_note = new PMText(QStringLiteral("Not on this desktop: %1. It has no shortcut for them; a phrase that "
                                           "uses one keeps it, and it fails when run.")
                                .arg(missing.join(QStringLiteral(", "))),
            fonts::font(11), PMTheme::textTertiary, this);
        m_note->setObjectName(QStringLiteral("unavailableNote"));
        m_note->setWrap(true);
        column->addWidget(m_note);
    }
}

void OptionGrid::setSelectedID(const QString& id)
{
    // Emits nothing, so it can be called from an optionSelected() handler without looping. If two
    // options shared an id, both tiles would be selected.
    m_selectedID = id;
    for (OptionTile* tile : m_tiles)
        tile->setSelected(tile->option().id == id);
}

} // namespace pm
