/*
 * Draws a navigation entry by hand: an icon, a title that is elided when space is short, and an
 * optional badge at the trailing edge. Clicking does not select it; the owner reacts to the
 * button's signals and calls setSelected(). Selection and hover are plain flags that paintEvent()
 * reads, so each change to them asks for a repaint. Size hints and painting share the same fonts
 * and spacing constants, which keeps the measured and drawn layouts in step.
 */
#include "design/PMSidebarItem.h"

#include "design/Accessibility.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pm {

namespace {
// These spacings feed both sizeHint() and the rectangles used for painting, so changing one moves
// both together.
constexpr double kPadH = 10;
constexpr double kPadV = 9;
constexpr double kIconFrame = 18;
constexpr double kSpacing = 10;
constexpr double kBadgePadH = 6;
constexpr double kBadgePadV = 2;
} // namespace

PMSidebarItem::PMSidebarItem(
    const QString& icon, const QString& title, const QString& badge, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_badge(badge)
    , m_selected(selected)
{
    // setText derives a shortcut from an ampersand, so the call that clears the shortcut has to
    // come after it.
    setText(title);
    // Labels are plain text: an ampersand is drawn, not taken as a mnemonic.
    setShortcut(QKeySequence());
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    a11y::install();
    a11y::drawsOwnFocusRing(this);
    a11y::setRole(this, QAccessible::PageTab);
    a11y::setSelected(this, selected);
    setAccessibleDescription(badge);
}

void PMSidebarItem::setSelected(bool selected)
{
    m_selected = selected;
    a11y::setSelected(this, selected);
    update();
}

void PMSidebarItem::setBadge(const QString& badge)
{
    setAccessibleDescription(badge);
    m_badge = badge;
    // The badge's width is part of sizeHint(), so the parent layout has to be told to ask again.
    updateGeometry();
    update();
}

// The weight depends on the selection, so a selected title measures differently; take metrics from
// this method, not from a cached font.
QFont PMSidebarItem::titleFont() const { return fonts::font(13, m_selected ? QFont::DemiBold : QFont::Medium); }
QFont PMSidebarItem::badgeFont() const { return fonts::font(10, QFont::DemiBold, FontDesign::rounded); }

// Adds up the row from left to right. A title 60 wide needs 10 + 18 + 10 + 60 + 10 = 108; a badge
// text 12 wide adds 10 + 12 + 2 * 6 = 34, giving 142. Rounding up keeps a fractional text width
// from being elided at the preferred size.
QSize PMSidebarItem::sizeHint() const
{
    const QFontMetricsF title(titleFont());
    double w = kPadH + kIconFrame + kSpacing + title.horizontalAdvance(text()) + kPadH;
    double h = std::max(title.height(), symbols::boxSide(13));
    if (!m_badge.isEmpty()) {
        const QFontMetricsF badge(badgeFont());
        w += kSpacing + badge.horizontalAdvance(m_badge) + 2 * kBadgePadH;
        h = std::max(h, badge.height() + 2 * kBadgePadV);
    }
    return {int(std::ceil(w)), int(std::ceil(h + 2 * kPadV))};
}

// Only the icon and its padding are guaranteed, 38 wide; below the preferred width the title gives
// way.
QSize PMSidebarItem::minimumSizeHint() const { return {int(kPadH * 2 + kIconFrame), sizeHint().height()}; }

QRectF PMSidebarItem::badgeRect() const
{
    if (m_badge.isEmpty())
        return {};
    const QFontMetricsF badge(badgeFont());
    const double w = badge.horizontalAdvance(m_badge) + 2 * kBadgePadH;
    const double h = badge.height() + 2 * kBadgePadV;
    // Anchored to the trailing edge: in a row 200 wide, a badge 24 wide starts at 200 - 10 - 24 =
    // 166.
    return QRectF(width() - kPadH - w, (height() - h) / 2, w, h);
}

QRectF PMSidebarItem::titleRect() const
{
    const double left = kPadH + kIconFrame + kSpacing;
    const double right = m_badge.isEmpty() ? width() - kPadH : badgeRect().left() - kSpacing;
    // With that badge the title runs from 38 to 156, without one to 190. The clamp keeps the width
    // from going negative in a very narrow row.
    return QRectF(left, kPadV, std::max(0.0, right - left), height() - 2 * kPadV);
}

void PMSidebarItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Selection wins over hover, so pointing at the selected row does not change its fill.
    const QBrush fill = m_selected ? QBrush(PMTheme::accentSoft)
        : m_hover                  ? QBrush(PMTheme::raised)
                                   : QBrush(Qt::transparent);
    const QColor border = m_selected ? palette::withAlpha(PMTheme::accent, 0.4) : QColor(Qt::transparent);
    shapes::fillAndBorder(p, bounds, 9, fill, border, 1);

    const QRectF iconFrame(kPadH, 0, kIconFrame, height());
    symbols::paint(p, m_icon, iconFrame, 13, QFont::Medium, m_selected ? PMTheme::accent : PMTheme::textSecondary);

    const QRectF title = titleRect();
    const QFontMetricsF tm(titleFont());
    p.setFont(titleFont());
    p.setPen(m_selected ? PMTheme::textPrimary : PMTheme::textSecondary);
    // Drawing at a point places the baseline, hence the added ascent: in a row 36 high, a font 16
    // high with ascent 12 gets its baseline at 10 + 12 = 22.
    p.drawText(QPointF(title.left(), (height() - tm.height()) / 2 + tm.ascent()),
        tm.elidedText(text(), Qt::ElideRight, title.width()));

    if (!m_badge.isEmpty()) {
        const QRectF badge = badgeRect();
        shapes::fillAndBorderCapsule(p, badge, m_selected ? PMTheme::accentSoft : PMTheme::field, Qt::transparent, 0);
        const QFontMetricsF bm(badgeFont());
        p.setFont(badgeFont());
        p.setPen(m_selected ? PMTheme::accent : PMTheme::textTertiary);
        p.drawText(QPointF(badge.left() + kBadgePadH, badge.top() + kBadgePadV + bm.ascent()), m_badge);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::withAlpha(PMTheme::accent, 0.8), 1.5));
        // Inset by 1 so that the 1.5 stroke, 0.75 to each side, stays inside the widget; the
        // radius drops from 9 to 8 to follow the outer corner.
        p.drawPath(shapes::continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), 8));
    }
}

void PMSidebarItem::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PMSidebarItem::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pm
