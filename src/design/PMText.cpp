/*
 * Breaks plain text into lines, measures them and paints them. linesFor() is the one place where
 * lines are made: heightForWidth() counts its result and paintEvent() draws it, both at a width
 * capped by m_maxTextWidth, so the height asked for matches what is drawn. Setters that change the
 * size call updateGeometry() so that the layout asks for the hints again, while those that change
 * only the look just repaint. Changed words are also reported to assistive technology.
 */
#include "design/PMText.h"

#include "design/Accessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pm {

PMText::PMText(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    a11y::install();
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PMText::setText(const QString& text)
{
    // The same text again causes no layout, no signal and no repeated announcement.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
    // A status or result that changes is read out again.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    // Text set while the widget is hidden is not announced here; showEvent does it once the widget
    // appears.
    if (m_announced && isVisible() && !m_text.isEmpty())
        a11y::announce(this);
    emit textChanged(m_text);
}

void PMText::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_announced && !m_text.isEmpty())
        a11y::announce(this);
}

void PMText::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// changeEvent does the rest: setFont sends it a FontChange, which renews the geometry and
// repaints.
void PMText::setTextFont(const QFont& font) { setFont(font); }

void PMText::setWrap(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    // A fixed vertical policy would cap the height at one line's hint.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

// A negative limit becomes 0, which linesFor treats as no limit.
void PMText::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    updateGeometry();
    update();
}

// Only unwrapped text uses this mode; the last line of wrapped text is always cut at its end. The
// size hints do not depend on it, so a repaint is enough.
void PMText::setElide(Qt::TextElideMode mode)
{
    m_elide = mode;
    update();
}

void PMText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void PMText::setMaxTextWidth(int width)
{
    m_maxTextWidth = std::max(1, width);
    updateGeometry();
}

void PMText::setLineSpacing(double extra)
{
    m_lineSpacing = std::max(0.0, extra);
    updateGeometry();
    update();
}

// The extra spacing goes between lines, not after the last: three lines of 16 with 4 extra give 48
// + 8 = 56.
double PMText::linesHeight(int lines) const
{
    const QFontMetricsF fm(font());
    return lines * fm.lineSpacing() + std::max(0, lines - 1) * m_lineSpacing;
}

int PMText::naturalWidth() const
{
    const QFontMetricsF fm(font());
    double widest = 0;
    for (const QString& line : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // Rounded up because a width of 80 for text that needs 80.3 would make linesFor elide it.
    return int(std::ceil(widest));
}

QStringList PMText::linesFor(int width) const
{
    const QFontMetricsF fm(font());
    QStringList out;
    // Without wrapping there is exactly one line, with line breaks turned into spaces.
    if (!m_wrap) {
        QString single = m_text;
        single.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out << (fm.horizontalAdvance(single) > width ? fm.elidedText(single, m_elide, width) : single);
        return out;
    }
    const int limit = m_maxLines > 0 ? m_maxLines : INT_MAX;
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (int pi = 0; pi < paragraphs.size(); ++pi) {
        const QString& paragraph = paragraphs[pi];
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width is what breaks the line; textStart and textLength describe the
            // result only after this call.
            line.setLineWidth(width);
            // With a limit of 2, "a", "b" and "c" on separate lines give "a" and then "b c": at
            // "b" one line is already out, so it also takes the later paragraphs, joined by
            // spaces.
            if (int(out.size()) == limit - 1) {
                // The last allowed line takes the rest of the text, elided.
                QString rest = paragraph.mid(line.textStart());
                for (int pj = pi + 1; pj < paragraphs.size(); ++pj)
                    rest += QLatin1Char(' ') + paragraphs[pj];
                const bool more = fm.horizontalAdvance(rest) > width;
                out << (more ? fm.elidedText(rest, Qt::ElideRight, width) : rest);
                layout.endLayout();
                return out;
            }
            // Trimming drops the space left at a break, which would otherwise shift centred and
            // right-aligned lines.
            out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            out << QString();
    }
    return out;
}

int PMText::heightForWidth(int width) const
{
    const int lines = m_wrap ? int(linesFor(std::min(width, m_maxTextWidth)).size()) : 1;
    return int(std::ceil(linesHeight(std::max(1, lines))));
}

QSize PMText::sizeHint() const
{
    // The height is worked out at this capped width: text 500 wide with a cap of 300 asks for 300
    // and the height of its lines wrapped at 300.
    const int width = std::min(naturalWidth(), m_maxTextWidth);
    const QFontMetricsF fm(font());
    return {width, m_wrap ? heightForWidth(width) : int(std::ceil(fm.lineSpacing()))};
}

QSize PMText::minimumSizeHint() const
{
    // Wrapped text may narrow down to a word or so; its height then comes from
    // heightForWidth at the width it gets, not from the narrowest case.
    const QFontMetricsF fm(font());
    const int line = int(std::ceil(fm.lineSpacing()));
    if (m_wrap)
        return {std::min(sizeHint().width(), 40), line};
    // Unwrapped text may be squeezed to any width, since linesFor elides it to fit.
    return {0, line};
}

void PMText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(m_color);
    const QFontMetricsF fm(font());
    // Lines are broken at the capped width but aligned below within the full width of the widget.
    const int width = std::min(this->width(), m_maxTextWidth);
    const QStringList lines = linesFor(width);
    const double total = linesHeight(int(lines.size()));
    double y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2.0;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    for (const QString& line : lines) {
        const double advance = fm.horizontalAdvance(line);
        double x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (this->width() - advance) / 2.0;
        else if (m_alignment & Qt::AlignRight)
            x = this->width() - advance;
        // drawText with a point never interprets markup.
        p.drawText(QPointF(x, y + fm.ascent()), line);
        y += fm.lineSpacing() + m_lineSpacing;
    }
}

void PMText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace pm
