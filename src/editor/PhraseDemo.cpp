/*
 * Plays a preview of a phrase: the trigger is typed out, a listening pause follows, then the steps
 * light up and are ticked one after another. DemoTimeline flattens the whole run into a list of
 * state changes with waits and reports the state after each batch. PhraseDemo keeps the reported
 * state, and onState() carries it to the meter, the arrow, the row springs, the list offset and
 * the Close button before it lays out and repaints. The rectangles are not cached: layout,
 * scrolling and painting all compute them from the widget size, the typed text and m_listOffset,
 * so they agree with each other. Nothing plays until start() is called.
 */
#include "editor/PhraseDemo.h"

#include "core/Text.h"
#include "design/Accessibility.h"
#include "design/Fonts.h"
#include "design/PMButton.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "editor/SheetWidgets.h"
#include "hud/SiriEqualizer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QWheelEvent>

#include <algorithm>

namespace pm {

using std::chrono::milliseconds;

// ---- timeline

DemoTimeline::DemoTimeline(Scheduler& scheduler, std::function<void(const DemoState&)> onChange)
    : m_scheduler(scheduler)
    , m_onChange(std::move(onChange))
{
}

// The pending callback holds `this`, so it must not outlive the timeline.
DemoTimeline::~DemoTimeline() { m_next.cancel(); }

// The length of one pass, which has to match the waits that start() lists. Typing counts one
// interval more than there are characters because it begins with the empty text: 3 characters take
// 4 intervals.
milliseconds DemoTimeline::passDuration(int characters, int steps)
{
    return (characters + 1) * typingInterval + afterTyping + listening + steps * perStep + afterSteps;
}

void DemoTimeline::start(int characters, int steps)
{
    // A callback still pending carries an index into the old list, so it is cancelled before the
    // list is rebuilt. This also makes start() usable as a restart.
    m_next.cancel();
    m_steps.clear();
    const milliseconds now{0};
    for (int pass = 0; pass < passes; ++pass) {
        m_steps.push_back({[](DemoState& s) { s.phase = DemoPhase::typing; }, now});
        for (int c = 0; c <= characters; ++c)
            m_steps.push_back({[c](DemoState& s) { s.typedCount = c; }, typingInterval});
        // Lengthens the wait of the last typing entry instead of adding a new one. The loop above
        // runs from 0, so such an entry exists even for an empty trigger.
        m_steps.back().waitAfter += afterTyping;
        m_steps.push_back({[](DemoState& s) { s.phase = DemoPhase::listening; }, listening});
        m_steps.push_back({[](DemoState& s) { s.phase = DemoPhase::firing; }, now});
        for (int j = 0; j < steps; ++j)
            m_steps.push_back({[j](DemoState& s) { s.stepIndex = j; }, perStep});
        // An index equal to the step count is past the last row, so no row is the current one any
        // more. The typed text is cleared in the same change.
        m_steps.push_back({[steps](DemoState& s) {
                               s.stepIndex = steps;
                               s.typedCount = 0;
                           },
            afterSteps});
        // Has no wait, so it is reported together with the start of the next pass, or with the
        // done phase after the last one. onState() relies on this to see a new loopCount and the
        // typing phase in one notice.
        m_steps.push_back({[](DemoState& s) { ++s.loopCount; }, now});
    }
    m_steps.push_back({[](DemoState& s) { s.phase = DemoPhase::done; }, now});
    m_state = DemoState{};
    runFrom(0);
}

// Applies entries from `at` on until one asks for a wait, then schedules the rest. The typing
// phase (no wait) and typedCount 0 (one interval), for example, arrive as a single change.
void DemoTimeline::runFrom(std::size_t at)
{
    // Everything due at this instant, then one notice.
    while (at < m_steps.size()) {
        m_steps[at].apply(m_state);
        const milliseconds wait = m_steps[at].waitAfter;
        ++at;
        if (wait > milliseconds(0)) {
            m_next = m_scheduler.after(wait, [this, at] { runFrom(at); });
            break;
        }
    }
    // The notice comes after the next timer is stored in m_next, so a start() called from inside
    // it cancels that timer instead of leaving two runs going.
    if (m_onChange)
        m_onChange(m_state);
}

// ---- view

namespace {

constexpr double inset = 36;
constexpr double columnSpacing = 22;
constexpr double innerSpacing = 14;
constexpr double rowSpacing = 8;
constexpr double rowPadding = 14;
constexpr double rowContentHeight = 36;
constexpr double rowHeight = rowContentHeight + 2 * rowPadding;
// Compressed rows keep their content and lose most of their padding.
constexpr double compactRowHeight = rowContentHeight + 8;
constexpr double compactRowSpacing = 4;
constexpr double triggerPadX = 22;
constexpr double triggerPadY = 16;
constexpr QSizeF meterSize{48, 24};
constexpr double closeExtraSpace = 6;
constexpr SpringSpec rowSpring{0.3, 0.7};
const QString cursorGlyph = QStringLiteral("│");
const QString caption = QStringLiteral("HERE'S HOW IT WILL FIRE");

QFont captionFont()
{
    QFont f = fonts::font(10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return f;
}
QFont triggerFont() { return fonts::font(19, QFont::Medium, FontDesign::rounded); }

// Returns the first `count` user-visible characters, so an emoji or a letter with combining marks
// is typed whole and never split. A count beyond the end gives the whole text.
QString graphemePrefix(const QString& text, int count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

// Blends each channel linearly, alpha included. The clamp matters because spring values can leave
// the 0 to 1 range, and colour channels must stay inside it.
QColor mix(const QColor& a, const QColor& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
        float(a.greenF() + (b.greenF() - a.greenF()) * t), float(a.blueF() + (b.blueF() - a.blueF()) * t),
        float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

struct PhraseDemo::Row {
    Row(AnimationClock* clock, QIcon applicationIcon)
        : active(rowSpring, 0, clock)
        , ticked(rowSpring, 0, clock)
        , icon(std::move(applicationIcon))
    {
    }
    SpringAnimator active; // 0 ... 1: fill, border and scale
    SpringAnimator ticked; // 0 ... 1: the tick; the ring from 0.2
    QIcon icon; // an application step's own, looked up once
};

PhraseDemo::PhraseDemo(QString trigger, std::vector<ActionFormState> steps, Scheduler& scheduler, QWidget* parent,
    AnimationClock* clock, const ApplicationCatalog* applications)
    : QWidget(parent)
    , m_trigger(std::move(trigger))
    , m_steps(std::move(steps))
    , m_applications(applications)
    , m_clock(clock ? *clock : AnimationClock::defaultClock())
    , m_arrow(curves::easeInOut(0.35), 0, &m_clock)
    , m_meter(new SiriEqualizer(this, &m_clock))
    , m_close(new PMButton(ButtonStyle::primary, QStringLiteral("Close"), this, &m_clock))
    , m_timeline(scheduler, [this](const DemoState& s) {
        // The old state is copied before it is overwritten, because onState() works from the
        // difference between the two.
        const DemoState previous = m_shown;
        m_shown = s;
        onState(previous, s);
    })
{
    m_arrow.setOnFrame([this] { update(); });
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        m_rows.push_back(std::make_unique<Row>(&m_clock, stepApplicationIcon(m_steps[i], m_applications)));
        m_rows.back()->active.setOnFrame([this] { update(); });
        m_rows.back()->ticked.setOnFrame([this] { update(); });
    }
    m_meter->setBarCount(5);
    m_meter->setFixedSize(meterSize.toSize());
    m_meter->setFill([](const QRectF& r) { return QBrush(PMTheme::accentGradientHorizontal(r)); });
    m_meter->setAmplitude(meterAmplitude());
    m_close->hide();
    connect(m_close, &QAbstractButton::clicked, this, &PhraseDemo::closeRequested);
    // What it paints, as a screen reader reads it: the trigger, then each step.
    QStringList said;
    for (const ActionFormState& form : m_steps)
        said << title(form.kind) + QStringLiteral(": ") + form.summary(SummaryContext::current(m_applications));
    a11y::setRole(this, QAccessible::Grouping);
    // The two-argument arg() replaces both places in one pass, so a trigger that itself contains
    // “%2” is left as it is.
    setAccessibleName(
        QStringLiteral("Here's how it will fire: “%1”, then %2").arg(m_trigger, said.join(QStringLiteral("; "))));
    relayout();
}

// Row is a complete type only in this file, and the unique_ptrs that own the rows need that to
// delete them.
PhraseDemo::~PhraseDemo() = default;

// Counts graphemes, not QChars, so that typedCount has the same unit as graphemePrefix().
void PhraseDemo::start() { m_timeline.start(int(graphemeCount(m_trigger)), int(m_steps.size())); }

void PhraseDemo::setShowsCloseButton(bool shows)
{
    m_showsClose = shows;
    // The button shows only once the run is done, whichever comes first, this call or the end of
    // the run.
    m_close->setVisible(m_showsClose && state().phase == DemoPhase::done);
    relayout();
}

QString PhraseDemo::typedText() const { return graphemePrefix(m_trigger, state().typedCount); }

float PhraseDemo::meterAmplitude() const
{
    switch (state().phase) {
    case DemoPhase::typing:
        return 0.25f;
    case DemoPhase::listening:
        return 0.6f;
    case DemoPhase::firing:
    case DemoPhase::done:
        break;
    }
    return 0.12f;
}

void PhraseDemo::onState(const DemoState& previous, const DemoState& s)
{
    m_meter->setAmplitude(meterAmplitude());
    const bool lit = s.phase == DemoPhase::firing || s.phase == DemoPhase::done;
    m_arrow.setTarget(lit ? 1.0 : 0.0);
    // Rows animate when the firing step moves; other changes (the end of
    // the run, a new pass) take effect at once.
    const bool animate = previous.stepIndex != s.stepIndex;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const int index = int(i);
        const double active = s.isActive(index) ? 1.0 : 0.0;
        // A row that is still the active one when the run ends is ticked as well.
        const double ticked = s.hasFired(index) || (s.isActive(index) && s.phase == DemoPhase::done) ? 1.0 : 0.0;
        Row& row = *m_rows[i];
        if (animate) {
            row.active.setTarget(active);
            row.ticked.setTarget(ticked);
        } else {
            row.active.jumpTo(active);
            row.ticked.jumpTo(ticked);
        }
    }
    // While firing, the list follows the current step; when a new pass begins typing, it goes back
    // to the top.
    if (s.phase == DemoPhase::firing)
        keepInView(s.stepIndex);
    else if (s.phase == DemoPhase::typing && s.loopCount != previous.loopCount)
        scrollListBy(-m_listOffset);
    const bool done = s.phase == DemoPhase::done;
    m_close->setVisible(m_showsClose && done);
    // The typed text changes the width of the centred trigger pill, so the meter has to be placed
    // again on every state change.
    relayout();
    update();
    // Emitted last, once layout and button are up to date, and only on the change into the done
    // phase.
    if (done && previous.phase != DemoPhase::done)
        emit finished();
}

// The height of everything but the step list: caption, trigger pill, arrow and the gaps between
// them, plus the Close button and its gaps on request. The terms must match the offsets used in
// triggerRowRect(), stepListRect() and relayout().
double PhraseDemo::fixedHeight(bool withClose) const
{
    const double triggerHeight = 2 * triggerPadY + std::max(meterSize.height(), QFontMetricsF(triggerFont()).height());
    double h = QFontMetricsF(captionFont()).height() + columnSpacing + triggerHeight + innerSpacing
        + symbols::boxSide(14) + innerSpacing;
    if (withClose)
        h += columnSpacing + closeExtraSpace + m_close->sizeHint().height();
    return h;
}

// Fits the rows into the room in three stages: full size, squeezed, then scrolling. Five full rows
// need 5 * 64 + 4 * 8 = 352. With a room of 300 they shrink to (300 - 16) / 5 = 56.8 and just fit.
// With 200 the result would be 36.8, so the minimum of 44 holds: the content is 236 high in a view
// of 200, and 36 can be scrolled.
PhraseDemo::ListMetrics PhraseDemo::listMetrics() const
{
    const double n = double(m_steps.size());
    // The total height of n rows with n - 1 gaps; the max keeps an empty list at 0 instead of
    // minus one gap.
    const auto rows = [n](double h, double s) { return n * h + std::max(n - 1, 0.0) * s; };
    // The Close button's room is kept from the start, so that the rows do
    // not jump when it comes.
    const double room = std::max(0.0, height() - 2 * inset - fixedHeight(m_showsClose));
    if (rows(rowHeight, rowSpacing) <= room)
        return {rowHeight, rowSpacing, rows(rowHeight, rowSpacing), rows(rowHeight, rowSpacing)};
    const double squeezed = n > 0 ? (room - std::max(n - 1, 0.0) * compactRowSpacing) / n : rowHeight;
    const double h = std::clamp(squeezed, compactRowHeight, rowHeight);
    const double all = rows(h, compactRowSpacing);
    return {h, compactRowSpacing, all, std::min(all, room)};
}

// Asks isVisibleTo() rather than isVisible(), because the latter is false for as long as the
// window itself is not shown.
double PhraseDemo::contentHeight() const { return fixedHeight(m_close->isVisibleTo(this)) + listMetrics().viewHeight; }

// Centres the column in the widget, but never closer to the top than the inset, even when the
// content is too tall.
double PhraseDemo::columnTop() const { return std::max(inset, (height() - contentHeight()) / 2); }

// The pill is as wide as the text typed so far and stays centred, so it grows to both sides with
// each character. The cursor adds to the width only while it shows.
QRectF PhraseDemo::triggerRowRect() const
{
    const QFontMetricsF metrics(triggerFont());
    const double textWidth
        = metrics.horizontalAdvance(typedText()) + (showsCursor() ? metrics.horizontalAdvance(cursorGlyph) : 0);
    const double w = 2 * triggerPadX + meterSize.width() + 12 + textWidth;
    const double h = 2 * triggerPadY + std::max(meterSize.height(), metrics.height());
    const double top = columnTop() + QFontMetricsF(captionFont()).height() + columnSpacing;
    return {(width() - w) / 2, top, w, h};
}

QRectF PhraseDemo::stepListRect() const
{
    const QRectF trigger = triggerRowRect();
    const double top = trigger.bottom() + innerSpacing + symbols::boxSide(14) + innerSpacing;
    const double w = std::min<double>(maxRowWidth, width() - 2 * inset);
    return {(width() - w) / 2, top, w, listMetrics().viewHeight};
}

// The row's place after scrolling, before any growth; it can lie partly or wholly outside the
// list. With rows of 44 and gaps of 4, row 4 starts 192 below the list's top at offset 0, and 156
// below it at offset 36.
QRectF PhraseDemo::stepRowRect(int index) const
{
    const QRectF list = stepListRect();
    const ListMetrics m = listMetrics();
    return {list.left(), list.top() + index * (m.rowHeight + m.spacing) - m_listOffset, list.width(), m.rowHeight};
}

// Positive values move the rows up. The offset stays between 0 and the part of the content that
// does not fit, so callers can pass any distance; a delta of 0 just applies the current limits
// again.
void PhraseDemo::scrollListBy(double delta)
{
    const ListMetrics m = listMetrics();
    const double offset = std::clamp(m_listOffset + delta, 0.0, std::max(0.0, m.contentHeight - m.viewHeight));
    if (offset == m_listOffset)
        return;
    m_listOffset = offset;
    update();
}

// Scrolls by the smallest distance that shows the whole row. In a view of 200, a row from 192 to
// 236 needs 36. The index past the last step, reported at the end of a pass, is ignored.
void PhraseDemo::keepInView(int index)
{
    if (index < 0 || index >= int(m_steps.size()))
        return;
    const QRectF list = stepListRect();
    const QRectF row = stepRowRect(index);
    if (row.top() < list.top())
        scrollListBy(row.top() - list.top());
    else if (row.bottom() > list.bottom())
        scrollListBy(row.bottom() - list.bottom());
}

void PhraseDemo::wheelEvent(QWheelEvent* event)
{
    const ListMetrics m = listMetrics();
    // With nothing to scroll the event is ignored, so that a parent can use it.
    if (m.contentHeight <= m.viewHeight) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    // Uses exact pixels when the device reports them. Otherwise one wheel notch, 120 units, moves
    // the list by one row and its gap. The sign is turned because a positive delta means scrolling
    // towards the top.
    scrollListBy(pixels.isNull() ? -event->angleDelta().y() / 120.0 * (m.rowHeight + m.spacing) : -pixels.y());
    event->accept();
}

double PhraseDemo::stepRowScale(int index) const
{
    if (index < 0 || index >= int(m_rows.size()))
        return 1;
    // Takes the spring's raw value, so an overshoot shows in the size; paintRow() clamps it for
    // the colours only.
    return 1 + 0.02 * m_rows[std::size_t(index)]->active.value();
}

void PhraseDemo::relayout()
{
    const QRectF trigger = triggerRowRect();
    // The meter is a child widget and paints itself, so it is moved to the spot that paintEvent()
    // leaves free at the pill's left end.
    m_meter->move(int(std::lround(trigger.left() + triggerPadX)),
        int(std::lround(trigger.center().y() - meterSize.height() / 2)));
    scrollListBy(0); // a new size may leave less to scroll
    if (m_close->isVisibleTo(this)) {
        const QSize size = m_close->sizeHint();
        const double top = stepListRect().bottom();
        m_close->setGeometry(int(std::lround((width() - size.width()) / 2.0)),
            int(std::lround(top + columnSpacing + closeExtraSpace)), size.width(), size.height());
    }
}

void PhraseDemo::resizeEvent(QResizeEvent* /*event*/) { relayout(); }

QSize PhraseDemo::sizeHint() const { return {780, 720}; }

void PhraseDemo::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const double top = columnTop();
    p.setFont(captionFont());
    p.setPen(PMTheme::textTertiary);
    const double captionHeight = QFontMetricsF(captionFont()).height();
    p.drawText(QRectF(0, top, width(), captionHeight), Qt::AlignHCenter | Qt::AlignVCenter, caption);

    // The trigger pill: the meter is a child; the text and cursor follow it.
    const QRectF trigger = triggerRowRect();
    shapes::fillAndBorder(p, trigger, 18, PMTheme::card, PMTheme::hairline, 1);
    const QFontMetricsF metrics(triggerFont());
    p.setFont(triggerFont());
    QRectF text(
        trigger.left() + triggerPadX + meterSize.width() + 12, trigger.top(), trigger.width(), trigger.height());
    const QString typed = typedText();
    p.setPen(PMTheme::textPrimary);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, typed);
    if (showsCursor()) {
        // Moves the left edge to the end of the typed text, so that the cursor follows it
        // directly.
        text.setLeft(text.left() + metrics.horizontalAdvance(typed));
        p.setPen(PMTheme::accent);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, cursorGlyph);
    }

    const double arrowSide = symbols::boxSide(14);
    const QRectF arrow((width() - arrowSide) / 2, trigger.bottom() + innerSpacing, arrowSide, arrowSide);
    symbols::paint(p, QStringLiteral("arrow.down"), arrow, 14, QFont::DemiBold,
        mix(PMTheme::textTertiary, PMTheme::accent, m_arrow.value()));

    // Rows scrolled out of the list are cut at its edges; the room around
    // it lets an active row's slight growth show.
    const QRectF list = stepListRect();
    p.save();
    // Rows grow around their centre: one 600 wide gains 6 on each side at 1.02, which the 12 at
    // the sides leaves room for.
    p.setClipRect(list.adjusted(-12, -6, 12, 6));
    for (int i = 0; i < int(m_steps.size()); ++i)
        if (stepRowRect(i).intersects(list))
            paintRow(p, i);
    p.restore();
}

void PhraseDemo::paintRow(QPainter& p, int index) const
{
    const Row& row = *m_rows[std::size_t(index)];
    const ActionFormState& form = m_steps[std::size_t(index)];
    const double active = std::clamp(row.active.value(), 0.0, 1.0);
    const double ticked = std::clamp(row.ticked.value(), 0.0, 1.0);
    const QRectF r = stepRowRect(index);

    p.save();
    const double scale = stepRowScale(index);
    // Moving the centre to the origin before scaling, and back after it, makes the row grow evenly
    // instead of away from the widget's corner.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());

    shapes::fillAndBorder(p, r, 12, mix(PMTheme::card, PMTheme::accentSoft, active),
        palette::withAlpha(mix(PMTheme::hairline, PMTheme::accent, active), 0.6), 1);

    const double cy = r.center().y();
    double x = r.left() + rowPadding;
    paintStepNumberBadge(p, QRectF(x, cy - 13, 26, 26), index, true);
    x += 26 + 12;
    paintStepIcon(p, QRectF(x, cy - 18, 36, 36), form, row.icon);
    x += 36 + 12;

    const QRectF mark(r.right() - rowPadding - 22, cy - 11, 22, 22);
    // The text gets what the fixed parts leave. They take 14 + 26 + 12 + 36 + 12 = 100 on the left
    // and 14 + 22 + 12 = 48 on the right, so a row 500 wide has 352 for its title and summary.
    const double textWidth = mark.left() - 12 - x;
    const QFont titleFont = fonts::font(13, QFont::DemiBold);
    const QFont summaryFont = fonts::font(11);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double summaryHeight = QFontMetricsF(summaryFont).height();
    const double textTop = cy - (titleHeight + summaryHeight) / 2;
    p.setFont(titleFont);
    p.setPen(PMTheme::textPrimary);
    p.drawText(QRectF(x, textTop, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title(form.kind));
    p.setFont(summaryFont);
    p.setPen(PMTheme::textTertiary);
    const QString summary
        = QFontMetricsF(summaryFont)
              .elidedText(form.summary(SummaryContext::current(m_applications)), Qt::ElideRight, textWidth);
    p.drawText(QRectF(x, textTop + titleHeight, textWidth, summaryHeight), Qt::AlignLeft | Qt::AlignVCenter, summary);

    // The status mark: a faint ring until the step fires, then ring and tick.
    p.setBrush(Qt::NoBrush);
    // The ring's opacity runs from 0.2 before the tick to 0.2 + 0.8 = 1 with it, in step with the
    // tick fading in.
    p.setPen(QPen(palette::withAlpha(PMTheme::green, 0.2 + 0.8 * ticked), 2));
    p.drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (ticked > 0.001)
        symbols::paint(
            p, QStringLiteral("checkmark"), mark, 10, QFont::Bold, palette::withAlpha(PMTheme::green, ticked));
    p.restore();
}

} // namespace pm
