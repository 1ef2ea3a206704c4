/*
 * Paints a frame of the pill in a fixed order: shadow, body, leading glyph, trailing glyph, then
 * text, all under one vertical scale about the top edge. hudRowLayout() divides the row from the
 * panel size and the stage's kind, and the width it leaves for the text decides how
 * hudShownLines() cuts or wraps. No state is kept between frames: fades and motion come from the
 * values in the scene.
 */
#include "hud/HUDPainter.h"

#include "design/Theme.h"
#include "hud/HUDGlyphs.h"
#include "hud/HUDStyle.h"
#include "hud/MatchingDots.h"
#include "hud/NotchShape.h"
#include "hud/SiriEqualizer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace pm {

using namespace hud_metrics;

namespace {

// The default case covers the stages that share the application badge. sameLeading() lists the
// same set, and the two must stay in step, or the badge would fade over itself.
void paintLeading(QPainter& p, HUDStageKind kind, const QRectF& frame)
{
    switch (kind) {
    case HUDStageKind::failure:
        paintHUDGlyph(p, HUDGlyph::exclamationCircleFill, frame, 15, Theme::red);
        break;
    case HUDStageKind::state:
        paintHUDGlyph(p, HUDGlyph::infoCircle, frame, 13, Theme::indigo);
        break;
    case HUDStageKind::idle:
    case HUDStageKind::closing:
        break;
    default:
        paintAppGlyphBadge(p, frame);
        break;
    }
}

// `progress` drives only the scale of the success checkmark. Fading is done by the painter's
// opacity, which the caller sets first. Kinds without a case draw nothing.
void paintTrailing(QPainter& p, const HUDScene& s, HUDStageKind kind, const QRectF& frame, double progress)
{
    switch (kind) {
    case HUDStageKind::listening:
        equalizer::paint(p, frame, s.amplitude, 5, s.time, QBrush(Theme::gradient(frame)));
        break;
    case HUDStageKind::matching:
        matching_dots::paint(p, frame, s.time);
        break;
    case HUDStageKind::success: {
        // Enters and leaves with a fade and a scale from 0.6 about its centre.
        const qreal scale = 0.6 + 0.4 * progress;
        p.save();
        // Moving the centre to the origin and back keeps the checkmark in place while it scales;
        // at progress 0.5 the scale is 0.8.
        p.translate(frame.center());
        p.scale(scale, scale);
        p.translate(-frame.center());
        paintHUDGlyph(p, HUDGlyph::checkmarkCircleFill, frame, 15, Theme::green);
        p.restore();
        break;
    }
    case HUDStageKind::failure:
        paintHUDGlyph(p, HUDGlyph::xmark, frame, 11, Theme::red);
        break;
    case HUDStageKind::heard:
        paintHUDGlyph(p, HUDGlyph::waveform, frame, 10, Theme::textSecondary);
        break;
    default:
        break;
    }
}

// True when both stages draw the same leading glyph, so that it can stay at full opacity.
// Cross-fading it with itself would make it dip: at the midpoint, two half-opaque copies cover
// only 75 percent.
bool sameLeading(HUDStageKind a, HUDStageKind b)
{
    auto badge = [](HUDStageKind k) {
        return k == HUDStageKind::listening || k == HUDStageKind::success || k == HUDStageKind::heard
            || k == HUDStageKind::matching;
    };
    return a == b || (badge(a) && badge(b));
}

} // namespace

HUDRowLayout hudRowLayout(QSizeF panelSize, HUDStageKind kind)
{
    // The row sits in the lowest bodyHeight of the panel, but never starts above rowMinTopInset.
    // The clamps below keep its size from going negative in a panel smaller than the insets.
    const qreal top = std::max(panelSize.height() - bodyHeight, rowMinTopInset);
    const qreal bottom = panelSize.height() - rowBottomInset;
    HUDRowLayout l;
    l.row = QRectF(
        rowInsetX, top, std::max<qreal>(panelSize.width() - 2 * rowInsetX, 0), std::max<qreal>(bottom - top, 0));
    const qreal cy = l.row.center().y();
    l.leading = QRectF(l.row.left(), cy - glyphSize / 2, glyphSize, glyphSize);
    const qreal tw = hudTrailingWidth(kind);
    // The exact comparison relies on hudTrailingWidth() returning this very constant; another
    // width gets the height of a glyph.
    const qreal th = tw == wideTrailingWidth ? wideTrailingHeight : glyphSize;
    l.trailing = QRectF(l.row.right() - tw, cy - th / 2, tw, th);
    // Two spacings and a minimum gap stay clear on either side of the text. When the glyphs leave
    // no room, the width becomes 0.
    const qreal textLeft = l.leading.right() + 2 * rowSpacing + minGap;
    const qreal textRight = l.trailing.left() - 2 * rowSpacing - minGap;
    l.text = QRectF(textLeft, l.row.top(), std::max<qreal>(textRight - textLeft, 0), l.row.height());
    return l;
}

namespace {

constexpr int maxMessageLines = 2;

bool wraps(HUDStageKind kind) { return kind == HUDStageKind::failure || kind == HUDStageKind::state; }

// Greedy wrapping at spaces; the last line keeps what is left.
QStringList wrapWords(const QStringList& words, const QFontMetricsF& metrics, qreal width, int maxLines)
{
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // An empty line takes its word even when that is too wide, so no blank line is produced.
        // The last line takes everything left, so there are never more than `maxLines`; both can
        // end up wider than `width` and are cut afterwards.
        if (line.isEmpty() || metrics.horizontalAdvance(longer) <= width || lines.size() == maxLines - 1) {
            line = longer;
            continue;
        }
        lines.append(line);
        line = word;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// Cuts after the last whole word that fits with the ellipsis; a single word
// wider than the room is cut where it must be.
QString cutAfterWord(const QString& line, const QFontMetricsF& metrics, qreal width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    const QString ellipsis(QChar(0x2026));
    QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Tries the longest remainder first: "one two three" becomes "one two…", then "one…". If even
    // that is too wide, the whole line goes to elidedText(), which may cut inside a word.
    while (words.size() > 1) {
        words.removeLast();
        QString shorter = words.join(QLatin1Char(' ')) + ellipsis;
        if (metrics.horizontalAdvance(shorter) <= width)
            return shorter;
    }
    return metrics.elidedText(line, Qt::ElideRight, width, Qt::TextSingleLine);
}

} // namespace

QFont hudShownFont(HUDStageKind kind, int lineCount) { return lineCount > 1 ? hudTextFont(true) : hudTextFont(kind); }

QStringList hudShownLines(const QString& text, HUDStageKind kind, qreal width)
{
    const QString plain = hudPlainLine(text);
    const QFontMetricsF metrics(hudTextFont(kind));
    // The stage's own font is tried first, and only a message too wide for one line goes on to
    // wrapping. elidedText() returns a text that fits unchanged.
    if (!wraps(kind) || metrics.horizontalAdvance(plain) <= width)
        return {metrics.elidedText(plain, hudElideMode(kind), width, Qt::TextSingleLine)};
    // The number of lines is not known yet, so the maximum is passed to get the compact font.
    const QFontMetricsF small(hudShownFont(kind, maxMessageLines));
    QStringList lines = wrapWords(plain.split(QLatin1Char(' '), Qt::SkipEmptyParts), small, width, maxMessageLines);
    for (QString& line : lines)
        line = cutAfterWord(line, small, width);
    return lines;
}

QString hudShownText(const QString& text, HUDStageKind kind, qreal width)
{
    return hudShownLines(text, kind, width).join(QLatin1Char('\n'));
}

QPainterPath hudOutline(const HUDScene& s)
{
    // A negative scale counts as 0. This threshold and the scaling about y = 0 match paintHUD(),
    // so the outline is empty exactly when nothing is painted.
    const qreal scale = std::max(s.openScale, 0.0);
    if (scale <= 0.001)
        return {};
    // The pill drops out of the top edge: scaled about it.
    return QTransform::fromScale(1, scale).map(notchShapePath(QRectF(QPointF(0, 0), s.panelSize), s.bodyCornerRadius));
}

void paintHUD(QPainter& p, const HUDScene& s)
{
    const qreal w = s.panelSize.width();
    const qreal h = s.panelSize.height();
    const qreal scale = std::max(s.openScale, 0.0);
    if (scale <= 0.001)
        return;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The pill drops out of the top edge: scale about the top centre.
    p.translate(w / 2, 0);
    p.scale(1, scale);
    p.translate(-w / 2, 0);

    const QPainterPath shape = notchShapePath(QRectF(0, 0, w, h), s.bodyCornerRadius);
    if (scale < 0.999) {
        // A soft shadow, seen only while the pill is shorter than its panel.
        for (int i = 3; i >= 1; --i) {
            // The strokes are 12, 8 and 4 wide and overlap, so the shadow is densest within 2
            // units of the shifted outline and ends 6 units from it. The body is painted
            // afterwards and covers the inner part.
            p.setPen(QPen(palette::black(0.4 / 4), i * 4.0));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape.translated(0, 4));
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::background);
    p.drawPath(shape);

    if (s.rowOpacity > 0.001) {
        const HUDStageKind kind = s.stage.kind();
        const HUDStageKind prev = s.previousStage.kind();
        const double t = std::clamp(s.stageProgress, 0.0, 1.0);
        // A change of text within one kind does not fade the glyphs.
        const bool fading = t < 1 && prev != kind;
        const HUDRowLayout row = hudRowLayout(s.panelSize, kind);
        // The trailing width depends on the kind, so the outgoing glyph needs its own layout to
        // stay where it was, given the same panel size.
        const HUDRowLayout prevRow = hudRowLayout(s.panelSize, prev);
        // setOpacity() replaces the painter's opacity instead of multiplying it, so each part
        // below has to include this factor. With base 0.8 and t 0.25, the old glyph is drawn at
        // 0.6 and the new one at 0.2.
        const qreal base = s.rowOpacity;

        // Leading glyph: the badge stays put across stages that share it.
        if (fading && !sameLeading(prev, kind)) {
            p.setOpacity(base * (1 - t));
            paintLeading(p, prev, prevRow.leading);
        }
        p.setOpacity(base * (fading && !sameLeading(prev, kind) ? t : 1));
        paintLeading(p, kind, row.leading);

        if (fading) {
            p.setOpacity(base * (1 - t));
            // Passing 1 - t makes an outgoing checkmark shrink while it fades.
            paintTrailing(p, s, prev, prevRow.trailing, 1 - t);
        }
        p.setOpacity(base * (fading ? t : 1));
        paintTrailing(p, s, kind, row.trailing, fading ? t : 1);

        // The text takes no part in the cross-fade. It is wrapped afresh in each frame, so a text
        // still being typed can move from one line to two.
        if (s.stage.isActive() && !s.displayedText.isEmpty()) {
            p.setOpacity(base);
            const QStringList lines = hudShownLines(s.displayedText, kind, row.text.width());
            const QFont font = hudShownFont(kind, int(lines.size()));
            const QFontMetricsF metrics(font);
            const qreal lineHeight = metrics.height();
            // Centres the block of lines as a whole: two lines of height 16 start 16 above the
            // row's centre.
            qreal y = row.text.center().y() - lineHeight * qreal(lines.size()) / 2;
            p.setFont(font);
            p.setPen(hudTextColor(kind));
            for (const QString& shown : lines) {
                const qreal textWidth = metrics.horizontalAdvance(shown);
                // Flexible gaps on both sides: a short text sits centred between the glyphs.
                const qreal x = row.text.left() + std::max<qreal>((row.text.width() - textWidth) / 2, 0);
                // The spare unit of width is slack against rounding; left alignment keeps it from
                // shifting the text.
                p.drawText(QRectF(x, y, textWidth + 1, lineHeight),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
                y += lineHeight;
            }
        }
    }
    p.restore();
}

} // namespace pm
