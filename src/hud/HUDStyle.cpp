/*
 * Chooses fonts, colours and the side a long text is cut on for each stage, and measures text.
 * Measuring goes through hudPlainLine() and hudTextFont(), which the drawing code also uses, so
 * both work from the same characters.
 */
#include "hud/HUDStyle.h"

#include "design/Theme.h"
#include "hud/HUDSurface.h"

#include <QFontMetricsF>

namespace pm {

QFont hudTextFont(bool compact) { return compact ? Theme::hudCompactFont() : Theme::hudFont(); }

QString hudPlainLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // The two separators are tested by name because Unicode does not class them as control
        // characters. Each match becomes one space, so the length stays the same and "\r\n" gives
        // two spaces.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return out;
}

qreal hudTextWidth(const QString& text, bool compact)
{
    return QFontMetricsF(hudTextFont(compact)).horizontalAdvance(hudPlainLine(text));
}

HUDTextMeasure hudFontMeasure()
{
    return [](const QString& text, bool compact) { return hudTextWidth(text, compact); };
}

QColor hudTextColor(HUDStageKind kind)
{
    switch (kind) {
    case HUDStageKind::matching:
        return palette::withAlpha(Theme::textPrimary, 0.78);
    case HUDStageKind::state:
        return palette::withAlpha(Theme::textPrimary, 0.85);
    case HUDStageKind::heard:
        return Theme::textSecondary;
    default:
        return Theme::textPrimary;
    }
}

Qt::TextElideMode hudElideMode(HUDStageKind kind)
{
    // The latest words of a long caption matter most.
    return kind == HUDStageKind::heard ? Qt::ElideLeft : Qt::ElideRight;
}

} // namespace pm
