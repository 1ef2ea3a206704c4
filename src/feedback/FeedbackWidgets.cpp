/*
 * Draws the feedback page's own controls. The category tile and the drop zone each keep an
 * animated look between 0 and 1: a state change moves it, its frames ask for repaints, and the
 * paint handler mixes the two looks by its value. The send button steps a spinner by timer
 * instead, for as long as a send is running. The message editor places its placeholder over the
 * text edit by hand, so its layout margins and its resize handler have to agree.
 */
#include "feedback/FeedbackWidgets.h"

#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/SymbolView.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

QFont tileFont() { return fonts::font(12, QFont::DemiBold); }
constexpr double tileSymbolSize = 11;

// Dashes of 5 on and 3 off, in pen widths as QPen counts them.
QPen dashedPen(const QColor& color, double width)
{
    QPen pen(color, width);
    // QPen multiplies the pattern by the pen width, so dividing first keeps the dashes the same
    // length for any width: at 1.5 the pattern is 3.33 and 2, which draws as 5 and 3.
    pen.setDashPattern({5 / width, 3 / width});
    return pen;
}

// Eases towards the look on screen; off screen the look is set at once.
void easeOrJump(CurveAnimator& look, bool onScreen, bool on)
{
    const double target = on ? 1.0 : 0.0;
    if (onScreen)
        look.setTarget(target);
    else
        look.jumpTo(target);
}

// Mixes two colours channel by channel, alpha included: t of 0 gives the first and 1 the second.
// The mix expects t within that range, which selectedLook ensures by clamping.
QColor between(const QColor& from, const QColor& to, double t)
{
    auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

// ---- CategoryTile ----

CategoryTile::CategoryTile(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(curves::easeInOut(feedbackLookSeconds))
{
    setText(title);
    setCheckable(true);
    // One of the categories is chosen: the tiles are radio buttons.
    a11y::setRole(this, QAccessible::RadioButton);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches a tile, but a click on one does not take the keyboard focus from the field being
    // typed in.
    setFocusPolicy(Qt::TabFocus);
    m_look.setOnFrame([this] { update(); });
}

QSize CategoryTile::sizeHint() const
{
    const QFontMetricsF fm(tileFont());
    const double side = symbols::boxSide(tileSymbolSize);
    // Symbol, a gap of 6 and the title, with 12 of padding on either side; the height gets 7 above
    // and below. paintEvent centres the same symbol, gap and title, so a change to the gap or the
    // symbol size must be made in both places.
    const double w = side + 6 + std::ceil(fm.horizontalAdvance(text())) + 24;
    const double h = std::max(side, std::ceil(fm.height())) + 14;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

// Clamped because the value is used as a painter opacity and as the mixing factor for the content
// colour.
double CategoryTile::selectedLook() const { return std::clamp(m_look.value(), 0.0, 1.0); }

void CategoryTile::checkStateSet()
{
    // Only what is on screen moves; a tile set up before it is shown starts
    // in its look.
    easeOrJump(m_look, isVisible(), isChecked());
}

void CategoryTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double selected = selectedLook();
    // The gradient is opaque: it fades in over the plain look.
    if (selected < 1)
        shapes::fillAndBorder(p, r, 7, PMTheme::field, PMTheme::hairline, 1);
    // At a look of 0.25 the plain tile is painted in full and the gradient over it at 0.25. Fading
    // the plain tile out as well would let the background show through halfway. At 1 the gradient
    // covers everything and the plain tile is skipped.
    if (selected > 0) {
        p.setOpacity(selected);
        p.fillPath(shapes::continuousRoundedRect(r, 7), PMTheme::accentGradient(r));
        // The symbol and title below are drawn at full strength; their change of look is in the
        // mixed colour alone.
        p.setOpacity(1);
    }
    const QColor content = between(PMTheme::textSecondary, QColor(Qt::white), selected);
    const double side = symbols::boxSide(tileSymbolSize);
    const QFontMetricsF fm(tileFont());
    const double width = side + 6 + fm.horizontalAdvance(text());
    double x = r.center().x() - width / 2;
    symbols::paint(
        p, m_symbol, QRectF(x, r.center().y() - side / 2, side, side), tileSymbolSize, QFont::DemiBold, content);
    x += side + 6;
    p.setFont(tileFont());
    p.setPen(content);
    // drawText takes the baseline, so the ascent is added to the top of the centred line.
    p.drawText(QPointF(x, r.center().y() - fm.height() / 2 + fm.ascent()), text());
}

// ---- DropZone ----

DropZone::DropZone(QWidget* parent) : QAbstractButton(parent), m_look(curves::easeInOut(feedbackLookSeconds))
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(76, 76);
    // The visible label is painted and never set as the button's text, so assistive tools need a
    // name given here.
    setAccessibleName(QStringLiteral("Add screenshot"));
    m_look.setOnFrame([this] { update(); });
}

// Repeated calls with the same state return early, so a drag that keeps reporting itself does not
// disturb a running fade. label() answers for the new state at once, while the painted look
// follows.
void DropZone::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    easeOrJump(m_look, isVisible(), targeted);
    update();
}

QString DropZone::label() const { return labelFor(m_targeted); }

QString DropZone::labelFor(bool targeted) { return targeted ? QStringLiteral("Drop") : QStringLiteral("Add"); }

double DropZone::targetedLook() const { return std::clamp(m_look.value(), 0.0, 1.0); }

void DropZone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The two looks cross-fade: fill, dashed border and content.
    const double targeted = targetedLook();
    // The plain look is drawn first and the targeted one over it, with opacities that add up to 1:
    // a look of 0.25 gives 0.75 and 0.25. A look with no opacity is skipped, so at rest only one
    // is drawn.
    for (const bool look : {false, true}) {
        const double opacity = look ? targeted : 1 - targeted;
        if (opacity <= 0)
            continue;
        p.setOpacity(opacity);
        const double borderWidth = look ? 1.5 : 1;
        // The stroke is centred on its path, so the path moves in by half the width to keep the
        // border inside the widget. A width of 1.5 moves each side in by 0.75, leaving a path 74.5
        // across in the 76 square.
        const QRectF r = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
        const QPainterPath shape = shapes::continuousRoundedRect(r, 8);
        p.fillPath(shape, look ? palette::withAlpha(PMTheme::accent, 0.1) : PMTheme::field);
        p.setPen(dashedPen(look ? palette::withAlpha(PMTheme::accent, 0.5) : PMTheme::hairline, borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        paintContent(p, look, look ? PMTheme::accent : PMTheme::textTertiary);
    }
}

// Takes the look being drawn as a parameter and does not read m_targeted, because both looks are
// painted during a fade. The painter's opacity is set by the caller. Symbol, gap of 6 and label
// are centred as one block.
void DropZone::paintContent(QPainter& p, bool targeted, const QColor& color) const
{
    const QFont font = fonts::font(11, QFont::Medium);
    const QFontMetricsF fm(font);
    const double side = symbols::boxSide(18);
    const double total = side + 6 + fm.height();
    const double top = height() / 2.0 - total / 2;
    symbols::paint(p, targeted ? QStringLiteral("arrow.down.circle") : QStringLiteral("plus"),
        QRectF(width() / 2.0 - side / 2, top, side, side), 18, QFont::Medium, color);
    p.setFont(font);
    p.setPen(color);
    const QString text = labelFor(targeted);
    p.drawText(QPointF(width() / 2.0 - fm.horizontalAdvance(text) / 2, top + side + 6 + fm.ascent()), text);
}

// ---- Thumbnail ----

namespace {

// The remove button: a white minus on a red disc.
class RemoveButton : public QAbstractButton {
public:
    explicit RemoveButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(16, 16);
        setAccessibleName(QStringLiteral("Remove screenshot"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disc is 15 across in the 16 square, which leaves half a point for its smoothed edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(PMTheme::red);
        p.drawEllipse(r);
        p.setBrush(Qt::white);
        const double barW = r.width() * 0.5;
        // Here 12 percent of 15 is 1.8, above the floor of 1.5. Half the height as corner radius
        // gives the bar round ends.
        const double barH = std::max(1.5, r.height() * 0.12);
        p.drawRoundedRect(QRectF(r.center().x() - barW / 2, r.center().y() - barH / 2, barW, barH), barH / 2, barH / 2);
    }
};

} // namespace

Thumbnail::Thumbnail(const QUuid& id, const QImage& preview, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
    , m_preview(preview)
    , m_remove(new RemoveButton(this))
{
    setFixedSize(sizeHint());
    // Top right corner; the thumbnail's size must already be fixed, since its width is read here.
    m_remove->move(width() - m_remove->width(), 0);
    // A click only reports the id. The thumbnail neither hides nor deletes itself, so whoever
    // handles the signal takes it away.
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_id); });
}

void Thumbnail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = imageRect();
    const QPainterPath clip = shapes::continuousRoundedRect(box, 8);
    p.save();
    p.setClipPath(clip);
    p.fillRect(box, PMTheme::field);
    // A null image has a size of zero, which would be a divisor below; such a thumbnail shows just
    // the field colour and the border.
    if (!m_preview.isNull()) {
        // Scaled to fill the square, the overflow cut off evenly.
        const QSizeF source = m_preview.size();
        // The larger ratio wins, so both sides are covered. In a square of 60, a 120 by 80 picture
        // has ratios 0.5 and 0.75; it is drawn 90 by 60, and the clip cuts 15 from the left and
        // from the right.
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF drawn = source * scale;
        p.drawImage(QRectF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height()),
            m_preview);
    }
    // Drops the clip before the border is drawn, so the line's smoothed edge is not cut by it. The
    // border's path lies half a point inside the box, which keeps the whole 1-point line within
    // it.
    p.restore();
    p.setPen(QPen(PMTheme::hairline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shapes::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8));
}

// ---- MessageEditor ----

MessageEditor::MessageEditor(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QPlainTextEdit(this))
    , m_placeholder(new PMText(QString(), fonts::font(13), PMTheme::textTertiary, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // Only the text edit is in the layout. The placeholder is a sibling on top of it, placed by
    // resizeEvent.
    layout->addWidget(m_edit);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(fonts::font(13));
    m_edit->setMinimumHeight(140);
    // Tab moves on to the next control and is not typed into the message.
    m_edit->setTabChangesFocus(true);
    QPalette pal = m_edit->palette();
    // The rounded box is painted by this widget behind the text edit, so the edit, its viewport
    // and its base colour must all stay see-through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, PMTheme::textPrimary);
    pal.setColor(QPalette::Highlight, PMTheme::accentSoft);
    pal.setColor(QPalette::HighlightedText, PMTheme::textPrimary);
    m_edit->setPalette(pal);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setAutoFillBackground(false);
    m_placeholder->setWrap(true);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The placeholder covers part of the text edit; without this, clicks on it would not reach the
    // edit and place the cursor.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &MessageEditor::updatePlaceholder);
}

void MessageEditor::setPlaceholder(const QString& text)
{
    m_placeholder->setText(text);
    // A new text can wrap to a different height, so the placeholder is measured again. The handler
    // ignores its event, which is why null can be passed; it must stay that way while this call
    // exists.
    resizeEvent(nullptr);
}

// Judged by the document's raw content: a single space or line break already hides the
// placeholder.
void MessageEditor::updatePlaceholder() { m_placeholder->setVisible(m_edit->document()->isEmpty()); }

void MessageEditor::resizeEvent(QResizeEvent*)
{
    // 8 points from the editor's top and 5 from its left.
    const int left = 8 + 5;
    const int top = 8 + 8;
    // The 8 taken off is the right margin: a width of 300 leaves 279. Before the layout has given
    // the widget a real size the result could be negative, hence the floor of 0.
    const int w = std::max(0, width() - left - 8);
    m_placeholder->setGeometry(left, top, w, m_placeholder->heightForWidth(w));
    m_placeholder->raise();
}

void MessageEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    shapes::fillAndBorder(p, rect(), 8, PMTheme::field, PMTheme::hairline, 1);
}

// ---- ErrorBox ----

ErrorBox::ErrorBox(QWidget* parent)
    : QWidget(parent)
    , m_text(new PMText(QString(), fonts::font(12), PMTheme::red, this))
    , m_mail(new PMButton(ButtonStyle::secondary, QStringLiteral("Send by email instead"), this))
{
    // A failed send is read out as it appears.
    m_text->setAnnounced(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* icon = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, QFont::Normal, PMTheme::red, this);
    // Aligned to the top, the icon stays beside the first line when the message wraps over
    // several.
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text->setWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_text, 1);
    column->addLayout(row);
    m_mail->setSymbol(QStringLiteral("envelope"));
    m_mail->setSymbolFont(11, QFont::DemiBold);
    m_mail->setLabelFont(fonts::font(12, QFont::DemiBold));
    // The left alignment keeps the button at its own width; without it the column would stretch it
    // across the box.
    column->addWidget(m_mail, 0, Qt::AlignLeft);
}

void ErrorBox::setText(const QString& text) { m_text->setText(text); }

void ErrorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    shapes::fillAndBorder(
        p, rect(), 8, palette::withAlpha(PMTheme::red, 0.1), palette::withAlpha(PMTheme::red, 0.3), 1);
}

// ---- SendButton ----

SendButton::SendButton(QWidget* parent) : PMButton(ButtonStyle::primary, QStringLiteral("Send"), parent)
{
    setLabelFont(fonts::font(12.5, QFont::DemiBold));
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        // Eight steps of 80 ms make one turn in 640 ms.
        m_phase = (m_phase + 1) % 8;
        update();
    });
}

void SendButton::setSending(bool sending)
{
    // Without this, a repeated call would rebuild the label and restart the timer's current
    // interval.
    if (m_sending == sending)
        return;
    m_sending = sending;
    if (!sending) {
        m_spin.stop();
        setText(shownLabel());
    } else {
        // Room for the spinner before the label, 6 points apart.
        const QFontMetricsF fm(labelFont());
        const double room = symbols::boxSide(12) + 6;
        // The label is shifted by whole spaces, rounded up so the spinner never touches it: a room
        // of 20 with spaces 3.4 wide needs 5.9, so 6 are put in. The floor of 1 prevents a
        // division by zero and bounds the number of spaces.
        const int spaces = static_cast<int>(std::ceil(room / std::max(1.0, fm.horizontalAdvance(u' '))));
        setText(QString(spaces, u' ') + shownLabel());
        m_spin.start();
    }
    // The leading spaces change the label's width, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

void SendButton::paintEvent(QPaintEvent* event)
{
    // The base class paints the button and its label first; the spinner then goes into the blank
    // left by the leading spaces.
    PMButton::paintEvent(event);
    if (!m_sending)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = shapeRect();
    const QFontMetricsF fm(labelFont());
    const double side = symbols::boxSide(12);
    // text() includes the leading spaces, so half its width left of the centre is where the blank
    // begins. This relies on the label being centred in the shape.
    const double x = shape.center().x() - fm.horizontalAdvance(text()) / 2;
    const QPointF centre(x + side / 2, shape.center().y());
    // Eight spokes, the leading one brightest.
    for (int i = 0; i < 8; ++i) {
        // Spoke 0 points straight up; as y grows downwards, higher spokes follow clockwise and the
        // bright one travels that way.
        const double angle = (i * 45.0 - 90.0) * M_PI / 180.0;
        // Adding 8 keeps the difference from going negative before the remainder is taken. In
        // phase 3, spoke 3 gets 1.0, spoke 2 just behind it 0.91, and spoke 4 just ahead 0.34, so
        // a fading tail trails the leading spoke.
        const double alpha = 0.25 + 0.75 * ((i - m_phase + 8) % 8 == 0 ? 1.0 : ((i - m_phase + 8) % 8) / 8.0);
        p.setPen(QPen(palette::white(alpha), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(centre + dir * side * 0.22, centre + dir * side * 0.45);
    }
}

} // namespace pm
