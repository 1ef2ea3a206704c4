/*
 * Builds the small painted pieces that the sheet's pages share. Most builders make a PaintedBox or
 * a SheetButton and give it a function holding its own copies of the look, so a piece stays as
 * built and a new state needs a new piece. A step's icon takes two stages: stepApplicationIcon()
 * searches for the application, and paintStepIcon() draws what was found or falls back to a tile,
 * so a repaint never searches. Widgets belong to the parent passed in, while the layouts returned
 * by sectionHeader() and formRow() have no parent until the caller adds them to one.
 */
#include "editor/SheetWidgets.h"

#include "design/Accessibility.h"
#include "design/AppIconImage.h"
#include "design/Chrome.h"
#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "platform/Applications.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace pm {

PaintedBox::PaintedBox(QSize size, Painter paint, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_paint(std::move(paint))
{
    // The function is handed the widget's own rectangle, so a layout that stretched the widget
    // would stretch or shift the shape too.
    setFixedSize(size);
}

void PaintedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_paint(p, QRectF(rect()));
}

RoundedPanel::RoundedPanel(double radius, QColor fill, QColor border, QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_border(border)
{
}

RoundedPanel::RoundedPanel(int side, double radius, QColor fill, Symbol symbol, QWidget* parent)
    : RoundedPanel(radius, fill, Qt::transparent, parent)
{
    // Set in the body because a constructor that delegates can have no member initialisers of its
    // own.
    m_symbol = std::move(symbol);
    setFixedSize(side, side);
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    shapes::fillAndBorder(p, QRectF(rect()), m_radius, m_fill, m_border, 1);
    if (m_symbol)
        symbols::paint(p, m_symbol->name, QRectF(rect()), m_symbol->size, m_symbol->weight, m_symbol->tint);
}

QWidget* hairlineDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A plain QWidget paints no background of its own unless this is set, and then it uses the
    // palette's Window colour, changed below.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, PMTheme::hairline);
    line->setPalette(pal);
    return line;
}

QHBoxLayout* sectionHeader(const QString& icon, const QString& title, QWidget* parent, PMText** titleOut)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(0, 0, 0, 0);
    const QSize box(int(symbols::boxSide(12)), int(symbols::boxSide(12)));
    row->addWidget(new PaintedBox(
        box, [icon](QPainter& p, const QRectF& r) { symbols::paint(p, icon, r, 12, QFont::Normal, PMTheme::accent); },
        parent));
    auto* text = new PMText(title, fonts::font(14, QFont::DemiBold), PMTheme::textPrimary, parent);
    row->addWidget(text);
    row->addStretch(1);
    // Left untouched when null. The label belongs to `parent`, not to the row, so the pointer
    // stays good as long as that widget keeps it.
    if (titleOut)
        *titleOut = text;
    return row;
}

QHBoxLayout* formRow(const QString& caption, QWidget* control, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    QFont font = fonts::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    auto* label = new PMText(caption, font, PMTheme::textSecondary, parent);
    // The same width in each row lines the controls up: with the spacing of 14 they start 110 + 14
    // = 124 from the row's left edge.
    label->setFixedWidth(110);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addWidget(control, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

// Draws the shadow first, so that the circle covers its middle. `index` counts from 0: index 0 is
// painted as 1. The painter is left with a white pen and the badge's font, so a caller that draws
// on must set its own.
void paintStepNumberBadge(QPainter& p, const QRectF& circle, int index, bool withShadow)
{
    QPainterPath path;
    path.addEllipse(circle);
    if (withShadow)
        shapes::paintShadow(p, path, palette::withAlpha(PMTheme::accent, 0.35), 4, {0, 1});
    p.fillPath(path, PMTheme::accentGradient(circle));
    p.setPen(Qt::white);
    p.setFont(fonts::font(12, QFont::Bold, FontDesign::rounded));
    p.drawText(circle, Qt::AlignCenter, QString::number(index + 1));
}

QWidget* stepNumberBadge(int index, bool withShadow, QWidget* parent)
{
    // The shadow needs room beyond the 26-point circle.
    const int margin = withShadow ? 5 : 0;
    // With the shadow the widget is 26 + 2 * 5 = 36 wide and the circle runs from 5 to 31; without
    // it the widget is the bare 26. The circle keeps its size either way, but a row must reckon
    // with the wider box.
    auto* badge = new PaintedBox(
        QSize(26 + 2 * margin, 26 + 2 * margin),
        [=](QPainter& p, const QRectF& r) {
            paintStepNumberBadge(p, r.adjusted(margin, margin, -margin, -margin), index, withShadow);
        },
        parent);
    // The number is only painted, so assistive tools learn it from the role and name set here.
    a11y::setRole(badge, QAccessible::StaticText);
    badge->setAccessibleName(QStringLiteral("Step %1").arg(index + 1));
    return badge;
}

namespace {

void paintTile(QPainter& p, const QRectF& r, const QString& symbol, double size)
{
    shapes::fillAndBorder(p, r, 8, PMTheme::accentSoft, Qt::transparent, 0);
    symbols::paint(p, symbol, r, size, QFont::Medium, PMTheme::accent);
}

QWidget* tile(const QString& symbol, double size, QWidget* parent)
{
    return new PaintedBox(
        QSize(36, 36), [=](QPainter& p, const QRectF& r) { paintTile(p, r, symbol, size); }, parent);
}

} // namespace

QWidget* kindIconBadge(ActionKind kind, double symbolSize, QWidget* parent)
{
    return tile(icon(kind), symbolSize, parent);
}

QWidget* symbolTile(const QString& symbol, QWidget* parent) { return tile(symbol, 18, parent); }

// A null icon is the normal answer for the other kinds and for an application the catalog does not
// list; paintStepIcon() takes it as the sign to draw a tile. An openApp step whose application has
// left the catalog thus gets the kind's symbol at 22.
QIcon stepApplicationIcon(const ActionFormState& form, const ApplicationCatalog* applications)
{
    if (form.kind != ActionKind::openApp && form.kind != ActionKind::openAppThenShortcut)
        return {};
    if (!applications)
        return AppIconImage::iconForDesktopEntry(form.bundleID);
    const std::optional<DesktopEntry> entry = applications->find(form.bundleID);
    return entry ? AppIconImage::iconForKey(entry->icon) : QIcon();
}

void paintStepIcon(QPainter& p, const QRectF& frame, const ActionFormState& form, const QIcon& applicationIcon)
{
    if (!applicationIcon.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // An icon is painted into whole pixels, so the frame grows outwards: one from 10.5 to 46.5
        // becomes 10 to 47, which is 37 wide and not 36.
        applicationIcon.paint(&p, frame.toAlignedRect(), Qt::AlignCenter);
        p.restore();
        return;
    }
    switch (form.kind) {
    case ActionKind::windowAction:
        return paintTile(p, frame, symbolName(form.windowAction), 18);
    case ActionKind::systemControl:
        return paintTile(p, frame, symbolName(form.systemAction), 18);
    default:
        return paintTile(p, frame, icon(form.kind), 22);
    }
}

QWidget* stepIcon(const ActionFormState& form, const ApplicationCatalog* applications, QWidget* parent)
{
    // Looked up once: an application removed since shows the kind's badge
    // the next time the page is built.
    const QIcon appIcon = stepApplicationIcon(form, applications);
    return new PaintedBox(
        QSize(36, 36), [form, appIcon](QPainter& p, const QRectF& r) { paintStepIcon(p, r, form, appIcon); }, parent);
}

QWidget* stepTexts(const ActionFormState& form, const SummaryContext& host, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(new PMText(title(form.kind), fonts::font(13, QFont::DemiBold), PMTheme::textPrimary, box));
    auto* summary = new PMText(form.summary(host), fonts::font(11), PMTheme::textTertiary, box);
    summary->setMaxLines(1);
    // The summary's own width is ignored, so a long one takes the width the column gives it and
    // does not push the row wider.
    summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return box;
}

void styleSheetMenu(QMenu& menu, int maxHeight)
{
    chrome::styleMenu(&menu);
    menu.setMaximumHeight(maxHeight);
}

QWidget* hintBox(HintLook look, const QString& text, QWidget* parent)
{
    const bool warning = look == HintLook::warning;
    const QColor ink = warning ? PMTheme::yellow : PMTheme::accent;
    const QColor fill = warning ? palette::withAlpha(PMTheme::yellow, 0.12) : PMTheme::accentSoft;
    const QColor border = palette::withAlpha(warning ? PMTheme::yellow : PMTheme::accent, 0.3);
    const QString symbol = warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("lightbulb.fill");

    auto* box = new RoundedPanel(7, fill, border, parent);
    box->setObjectName(warning ? QStringLiteral("warningHint") : QStringLiteral("tipHint"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    const QSize side(int(symbols::boxSide(10)), int(symbols::boxSide(10)));
    row->addWidget(
        new PaintedBox(
            side, [=](QPainter& p, const QRectF& r) { symbols::paint(p, symbol, r, 10, QFont::Normal, ink); }, box),
        0, Qt::AlignVCenter);
    auto* label = new PMText(text, fonts::font(11, QFont::Medium), ink, box);
    label->setWrap(true);
    row->addWidget(label, 1);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

SheetButton::SheetButton(QSize size, Painter paint, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_paint(std::move(paint))
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not move the focus to it, so a field being edited
    // keeps the focus.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(size);
}

void SheetButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the function runs, so it fades what the function paints while the button is
    // pressed.
    if (isDown())
        p.setOpacity(0.8);
    m_paint(p, QRectF(rect()), *this);
}

// `enabledLook` chooses colours and nothing else: the button is not disabled here, so a faded one
// still emits clicked() unless its caller disables it.
SheetButton* controlCircle(const QString& symbol, bool enabledLook, QWidget* parent)
{
    return new SheetButton(
        QSize(30, 30),
        [=](QPainter& p, const QRectF& r, const SheetButton&) {
            const QColor fill = enabledLook ? PMTheme::accentSoft : PMTheme::field;
            const QColor border = enabledLook ? palette::withAlpha(PMTheme::accent, 0.35) : PMTheme::hairline;
            shapes::fillAndBorderCapsule(p, r, fill, border, 1);
            const QColor ink = enabledLook ? PMTheme::accent : palette::withAlpha(PMTheme::textTertiary, 0.4);
            symbols::paint(p, symbol, r, 11, QFont::Bold, ink);
        },
        parent);
}

SheetButton* removeCircle(QWidget* parent)
{
    return new SheetButton(
        QSize(30, 30),
        [](QPainter& p, const QRectF& r, const SheetButton&) {
            shapes::fillAndBorderCapsule(
                p, r, palette::withAlpha(PMTheme::red, 0.12), palette::withAlpha(PMTheme::red, 0.3), 1);
            symbols::paint(p, QStringLiteral("trash"), r, 11, QFont::DemiBold, PMTheme::red);
        },
        parent);
}

SheetButton* optionPill(const QString& title, bool selected, QWidget* parent)
{
    const QFont font = fonts::font(12, QFont::Medium);
    // int() cuts the fraction off, and the extra 1 in the width makes up for it. A title 41.6 wide
    // gives 66.6, so 66, which leaves 24.4 around the text, no less than 12 on each side.
    const QSize size(
        int(QFontMetricsF(font).horizontalAdvance(title) + 24 + 1), int(QFontMetricsF(font).height() + 14));
    auto* pill = new SheetButton(
        size,
        [=](QPainter& p, const QRectF& r, const SheetButton&) {
            if (selected)
                shapes::fillAndBorder(p, r, 7, PMTheme::accentGradient(r), Qt::transparent, 0);
            else
                shapes::fillAndBorder(p, r, 7, PMTheme::field, PMTheme::hairline, 1);
            p.setFont(font);
            p.setPen(selected ? QColor(Qt::white) : PMTheme::textSecondary);
            p.drawText(r, Qt::AlignCenter, title);
        },
        parent);
    pill->setText(title);
    // A click does not toggle the pill, since `selected` is fixed in the paint function; showing
    // another choice takes a new pill.
    pill->setCheckable(false);
    return pill;
}

} // namespace pm
