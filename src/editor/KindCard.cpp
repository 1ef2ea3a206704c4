/*
 * Draws the grid of cards from which the user picks what a step does, and stores a pick in the
 * step. KindPicker makes one KindCard for each offered kind, marks those the desktop lacks and
 * turns a click on an available card into kindChosen; chooseKind() writes a kind into the step's
 * model. A card paints itself from its selected, hover and unavailable states, while a spring
 * drives its growth under the pointer and asks for the repaints.
 */
#include "editor/KindCard.h"

#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/ActionSteps.h"
#include "editor/DesktopCommands.h"
#include "editor/SheetWidgets.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {
constexpr double kHeight = 104;
constexpr double kInsetH = 10;
constexpr double kWell = 36;
// A card 104 high grows by 2.08, so about 1 point above and below, which stays inside the margin
// around it.
constexpr double kHoverScale = 1.02;
// Room around the card for the grown card and most of its shadow; two cards
// side by side leave the picker's 10 points between them.
constexpr double kMargin = 5;
constexpr SpringSpec kHoverSpring{0.25, 0.825};

QFont titleFont() { return fonts::font(12, QFont::DemiBold); }
QFont subtitleFont() { return fonts::font(10); }

// At most `maxLines` lines of `text` broken at words within `width`, the last
// one cut off with an ellipsis when text is left over.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines)
{
    QStringList lines;
    // Start of the last line kept. The ellipsis is made from all the text from here on, because
    // the line itself was already broken to fit and would not be cut.
    int lastStart = 0;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the line, so it has to come before the line's start and
        // length are read.
        line.setLineWidth(width);
        lastStart = line.textStart();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    // One line beyond the limit is asked for only to learn whether text is left over; its content
    // is not used.
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    // What is left over does not fit on the last line, so eliding it cuts it.
    if (more && !lines.isEmpty())
        lines.last() = QFontMetricsF(font).elidedText(text.mid(lastStart), Qt::ElideRight, width);
    return lines;
}
} // namespace

KindCard::KindCard(ActionKind kind, bool selected, QWidget* parent, AnimationClock* clock)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_selected(selected)
    , m_scale(kHoverSpring, 1.0, clock)
{
    setText(title(kind));
    // setText() makes a shortcut from an ampersand in the title, so clearing it has to come
    // afterwards.
    setShortcut(QKeySequence());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // A click does not take the focus, so it does not bring up the ring that paintEvent() draws.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title(kind));
    setAccessibleDescription(subtitle(kind));
    setToolTip(subtitle(kind));
    m_scale.setOnFrame([this] { update(); });
}

KindCard::~KindCard() = default;

void KindCard::setSelected(bool selected)
{
    // KindPicker calls this on each card for every change of selection; the early return repaints
    // only the cards whose state differs.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

double KindCard::currentScale() const { return m_scale.value(); }

QSize KindCard::sizeHint() const { return {int(120 + 2 * kMargin), int(kHeight + 2 * kMargin)}; }
// The small minimum width lets the grid's columns shrink far below the hint, and the title and
// subtitle are then cut to fit. The height is the same in both, 104 + 2 * 5 = 114.
QSize KindCard::minimumSizeHint() const { return {int(10 + 2 * kMargin), int(kHeight + 2 * kMargin)}; }

void KindCard::setHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    // A card that takes no tap does not invite one.
    m_scale.setTarget(hover && m_unavailable.isEmpty() ? kHoverScale : 1.0);
    // The spring handles only the size; colours and shadow follow m_hover directly and need this
    // repaint.
    update();
}

// An empty reason makes the card available again. The button stays enabled and still emits
// clicked() with a reason set: KindPicker is what drops the click, so other users of the card have
// to check unavailable() themselves.
void KindCard::setUnavailable(const QString& reason)
{
    m_unavailable = reason;
    // What the card shows under its title: why it cannot run, else what it does.
    setAccessibleDescription(reason.isEmpty() ? subtitle(m_kind) : reason);
    setToolTip(reason);
    setCursor(reason.isEmpty() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void KindCard::enterEvent(QEnterEvent* event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void KindCard::leaveEvent(QEvent* event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void KindCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const double scale = m_scale.value();
    // Moving the centre to the origin and back makes the card grow evenly on all sides. The
    // transform holds for everything painted below, so icon, text and focus ring grow with the
    // card.
    p.translate(card.center());
    p.scale(scale, scale);
    p.translate(-card.center());

    const QPainterPath shape = shapes::continuousRoundedRect(card, 11);
    const bool missing = !m_unavailable.isEmpty();
    const bool hover = m_hover && !missing;
    if (hover || m_selected)
        shapes::paintShadow(p, shape, palette::withAlpha(PMTheme::accent, 0.18), 8, {0, 2});
    // Selection wins over hover, so a selected card keeps its fill and border under the pointer.
    const QColor fill = m_selected ? PMTheme::accentSoft : hover ? PMTheme::raised : PMTheme::field;
    const QColor border = m_selected ? PMTheme::accent
        : hover                      ? palette::withAlpha(PMTheme::accent, 0.5)
                                     : palette::withAlpha(PMTheme::hairline, 0.7);
    // The selected fill is translucent: the card's own field colour lies under
    // it so the shadow does not show through.
    if (m_selected)
        p.fillPath(shape, PMTheme::field);
    shapes::fillAndBorder(p, card, 11, fill, border, m_selected ? 1.5 : 1);

    const QRectF content = card.adjusted(kInsetH, 0, -kInsetH, 0);
    const QFontMetricsF tm(titleFont());
    const QFontMetricsF sm(subtitleFont());
    // The subtitle is wrapped before anything is placed, because its number of lines decides the
    // height of the block.
    const QStringList sub = wrapped(missing ? m_unavailable : subtitle(m_kind), subtitleFont(), content.width(), 2);
    const double textHeight = tm.height() + 2 + sub.size() * sm.height();
    const double total = kWell + 8 + textHeight;
    double y = card.top() + (card.height() - total) / 2;

    const QRectF well(card.center().x() - kWell / 2, y, kWell, kWell);
    shapes::fillAndBorder(p, well, 9, PMTheme::accentSoft, Qt::transparent, 0);
    // The pm:: is needed: inside the class, icon would mean QAbstractButton::icon().
    symbols::paint(p, pm::icon(m_kind), well, 17, QFont::Medium, missing ? PMTheme::textTertiary : PMTheme::accent);
    y += kWell + 8;

    p.setFont(titleFont());
    p.setPen(missing ? PMTheme::textSecondary : PMTheme::textPrimary);
    p.drawText(QRectF(content.left(), y, content.width(), tm.height()), Qt::AlignHCenter | Qt::AlignTop,
        tm.elidedText(text(), Qt::ElideRight, content.width()));
    y += tm.height() + 2;
    p.setFont(subtitleFont());
    p.setPen(PMTheme::textTertiary);
    for (const QString& line : sub) {
        p.drawText(QRectF(content.left(), y, content.width(), sm.height()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += sm.height();
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette::withAlpha(PMTheme::accent, 0.8), 1.5));
        // The radius is the card's 11 less the inset of 2, so the ring runs parallel to the
        // border.
        p.drawPath(shapes::continuousRoundedRect(card.adjusted(2, 2, -2, -2), 9));
    }
}

// Keeps the order of allActionKinds(), which becomes the order of the cards. openAppThenShortcut
// is left out whatever the argument, so KindPicker::card() gives null for it.
std::vector<ActionKind> offeredKinds(bool allowWait)
{
    std::vector<ActionKind> kinds;
    for (ActionKind kind : allActionKinds()) {
        if (kind == ActionKind::openAppThenShortcut || (kind == ActionKind::wait && !allowWait))
            continue;
        kinds.push_back(kind);
    }
    return kinds;
}

void chooseKind(ActionStepModel& step, ActionKind kind)
{
    // Only the kind changes in the form; its other values stay as they were.
    step.form.kind = kind;
    step.hasSelection = true;
    step.pickerOpen = false;
}

// The desktop is read only during construction and is not kept, so it need not outlive the picker.
// With null, no card is marked unavailable.
KindPicker::KindPicker(bool allowWait, QWidget* parent, const DesktopCommands* desktop) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The cards carry their own room for hover growth and shadow, which makes
    // the 10 points between them.
    grid->setHorizontalSpacing(int(10 - 2 * kMargin));
    grid->setVerticalSpacing(int(10 - 2 * kMargin));
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    const std::vector<ActionKind> kinds = offeredKinds(allowWait);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto* card = new KindCard(kinds[i], false, this);
        // Fills rows of three from the left: index 4 lands in row 1, column 1.
        grid->addWidget(card, int(i) / 3, int(i) % 3);
        if (desktop)
            card->setUnavailable(desktop->missing(kinds[i]));
        // The reason is read at the click, not when connecting, so a later setUnavailable() on the
        // card takes effect here too.
        connect(card, &QAbstractButton::clicked, this, [this, card, kind = kinds[i]] {
            if (card->unavailable().isEmpty())
                emit kindChosen(kind);
        });
        m_cards.push_back(card);
    }
}

void KindPicker::setSelectedKind(std::optional<ActionKind> kind)
{
    m_selected = kind;
    // With no kind, or one that has no card, every card ends up unselected.
    for (KindCard* card : m_cards)
        card->setSelected(kind && card->kind() == *kind);
}

KindCard* KindPicker::card(ActionKind kind) const
{
    const auto it = std::find_if(m_cards.begin(), m_cards.end(), [&](KindCard* c) { return c->kind() == kind; });
    return it == m_cards.end() ? nullptr : *it;
}

ChooseActionHeader::ChooseActionHeader(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new RoundedPanel(36, 8, PMTheme::field,
                       {QStringLiteral("sparkles"), 15, QFont::Medium, PMTheme::textSecondary}, this),
        0, Qt::AlignVCenter);
    // Created without a parent: addLayout() below hands it to the row, which then owns it.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        new PMText(QStringLiteral("Choose an action"), fonts::font(13, QFont::DemiBold), PMTheme::textPrimary, this));
    texts->addWidget(
        new PMText(QStringLiteral("Pick what this step should do."), fonts::font(11), PMTheme::textTertiary, this));
    row->addLayout(texts);
    // Takes up the spare width, so the panel and texts stay together at the leading edge.
    row->addStretch(1);
}

} // namespace pm
