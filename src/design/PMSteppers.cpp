/*
 * Both steppers share one row with a minus button, a value text and a plus button. A click reaches
 * the derived class through the virtual stepBy(), which works out the clamped result with the
 * static stepped() and hands it to setValue(). There the number is stored first, then refresh()
 * writes the text, then valueChanged goes out, so listeners find number and text in agreement. The
 * base holds no number of its own, which is why both derived constructors end with refresh().
 */
#include "design/PMSteppers.h"

#include "design/Accessibility.h"
#include "design/PMText.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pm {

PMSymbolButton::PMSymbolButton(
    const QString& symbol, double pointSize, QFont::Weight weight, const QColor& color, QSize frame, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_pointSize(pointSize)
    , m_weight(weight)
    , m_color(color)
    , m_frame(frame)
{
    a11y::install();
    a11y::drawsOwnFocusRing(this);
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click does not take the focus, so it does not bring up the ring
    // drawn in paintEvent.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PMSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (isDown())
        p.setOpacity(0.55);
    else if (!isEnabled())
        p.setOpacity(0.4);
    symbols::paint(p, m_symbol, QRectF(rect()), m_pointSize, m_weight, m_color);
    if (hasFocus()) {
        // The ring keeps full strength even when the symbol was dimmed above. The inset of 3 turns
        // a 28-pixel frame into a 22-pixel circle and leaves room for the pen.
        p.setOpacity(1);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::withAlpha(PMTheme::accent, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
}

namespace {

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 20); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), PMTheme::hairline); }
};

} // namespace

// The buttons, dividers and text are children of this widget, which deletes them. The integer
// stepper, with its 72-pixel value cell, is at least 28 + 1 + 72 + 1 + 28 = 130 pixels wide.
PMStepperBase::PMStepperBase(int minValueWidth, QWidget* parent)
    : QWidget(parent)
    , m_minus(new PMSymbolButton(QStringLiteral("minus"), 10, QFont::Bold, PMTheme::textPrimary, {28, 28}, this))
    , m_plus(new PMSymbolButton(QStringLiteral("plus"), 10, QFont::Bold, PMTheme::textPrimary, {28, 28}, this))
    , m_value(new PMText({}, fonts::font(12, QFont::Medium, FontDesign::rounded), PMTheme::textPrimary, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setMinimumWidth(minValueWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_minus);
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    row->addWidget(new Divider(this), 0, Qt::AlignVCenter);
    row->addWidget(m_plus);
    connect(m_minus, &QAbstractButton::clicked, this, [this] { stepBy(-1); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { stepBy(+1); });
}

QString PMStepperBase::displayedText() const { return m_value->text(); }

void PMStepperBase::setDisplayedText(const QString& text)
{
    m_value->setText(text);
    // The event reads the value property, so the new number must be stored before this method is
    // called.
    QAccessibleValueChangeEvent changed(this, property("value"));
    QAccessible::updateAccessibility(&changed);
    // The minimum width only grows: after "100 ms" the shorter "95 ms" keeps the wider cell, so
    // the row does not shrink as the user steps down.
    m_value->setMinimumWidth(std::max(m_value->minimumWidth(), m_value->sizeHint().width()));
}

void PMStepperBase::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    shapes::fillAndBorder(p, QRectF(rect()), 8, PMTheme::field, PMTheme::hairline, 1);
}

PMNumberStepper::PMNumberStepper(int value, int lower, int upper, int step, const QString& suffix, QWidget* parent)
    : PMStepperBase(72, parent)
    , m_value(value)
    , m_lower(std::min(lower, upper))
    , m_upper(std::max(lower, upper))
    , m_step(step)
    , m_suffix(suffix)
{
    refresh();
}

// With 95 in a range of 0 to 100, a delta of 10 gives 105 and returns 100. A value outside the
// range lands on the nearest limit unless the delta brings it inside.
int PMNumberStepper::stepped(int value, int lower, int upper, int delta)
{
    if (lower > upper)
        std::swap(lower, upper);
    const std::int64_t sum = std::int64_t(value) + std::int64_t(delta);
    return int(std::clamp<std::int64_t>(sum, lower, upper));
}

// Stores the value without clamping it. The early return keeps an equal value silent, which also
// ends the echo when a listener sets the same value again.
void PMNumberStepper::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    refresh();
    emit valueChanged(m_value);
}

void PMNumberStepper::stepBy(int direction)
{
    // Negating INT_MIN overflows; a step that large is taken as the widest one.
    const std::int64_t delta = std::int64_t(direction) * std::int64_t(m_step);
    const int clampedDelta = int(std::clamp<std::int64_t>(delta, INT_MIN, INT_MAX));
    const int before = m_value;
    setValue(stepped(m_value, m_lower, m_upper, clampedDelta));
    // At a limit the clamped result equals the old value and neither signal goes out.
    if (m_value != before)
        emit valueEdited(m_value);
}

void PMNumberStepper::refresh() { setDisplayedText(QString::number(m_value) + QLatin1Char(' ') + m_suffix); }

PMDecimalStepper::PMDecimalStepper(
    double value, double lower, double upper, double step, const QString& format, QWidget* parent)
    : PMStepperBase(60, parent)
    , m_value(value)
    , m_lower(std::min(lower, upper))
    , m_upper(std::max(lower, upper))
    , m_step(step)
    , m_format(format)
{
    refresh();
}

double PMDecimalStepper::stepped(double value, double lower, double upper, double delta)
{
    if (lower > upper)
        std::swap(lower, upper);
    // An infinite or NaN delta counts as no step, so a finite value is just clamped.
    if (!std::isfinite(delta))
        delta = 0;
    // A value that is not a number has no place in the range: start at its bottom.
    const double sum = std::isnan(value) ? lower : value + delta;
    return std::clamp(sum, lower, upper);
}

QString PMDecimalStepper::formatted(const QString& format, double value)
{
    // Accepts literal text and %% around one conversion, with width and precision of at most three
    // digits. "%.1fs" passes and shows 2.5 as "2.5s"; "%d", "%s", "%*f" or two conversions fail,
    // because asprintf would then expect other arguments than the one double passed.
    static const QRegularExpression oneReal(
        QStringLiteral(R"(^(?:[^%]|%%)*%[-+ #0]*\d{0,3}(?:\.\d{0,3})?[fFeEgGaA](?:[^%]|%%)*$)"));
    const QString safe = oneReal.match(format).hasMatch() ? format : QStringLiteral("%g");
    return QString::asprintf(safe.toUtf8().constData(), value);
}

void PMDecimalStepper::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    refresh();
    emit valueChanged(m_value);
}

// valueChanged reports taps and setValue() calls alike here; there is no separate signal for the
// user's edits.
void PMDecimalStepper::stepBy(int direction) { setValue(stepped(m_value, m_lower, m_upper, direction * m_step)); }

void PMDecimalStepper::refresh() { setDisplayedText(formatted(m_format, m_value)); }

} // namespace pm
