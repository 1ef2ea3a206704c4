#pragma once

#include "hud/HUDGeometry.h"
#include "hud/HUDStage.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace pm {

// One frame of the pill, with every animated value already sampled, so that
// a frame can be drawn anywhere (widget, image, benchmark) from plain data.
struct HUDScene {
    QSizeF panelSize;
    qreal bodyCornerRadius = hud_metrics::bodyCornerRadius;
    HUDStage stage;
    QString displayedText;
    float amplitude = 0;
    double time = 0; // seconds, for the dots and bars
    double openScale = 1; // vertical scale of the whole pill about its top edge
    double rowOpacity = 1;
    // The row's glyphs cross-fade from the previous stage's over a stage change.
    HUDStage previousStage;
    double stageProgress = 1; // 0 at the change, 1 when only the new glyphs show
};

// Where the parts of a stage's row go.
struct HUDRowLayout {
    QRectF row;
    QRectF leading;
    QRectF text; // the room the text may take
    QRectF trailing;
};
HUDRowLayout hudRowLayout(QSizeF panelSize, HUDStageKind kind);

// The text as drawn, plain. A message (a failure or a state) that does not
// fit in `width` wraps at its spaces onto two lines in the compact font, the
// second cut after its last whole word when even they are too few; any
// other text stays on one line, cut at the stage's end.
QStringList hudShownLines(const QString& text, HUDStageKind kind, qreal width);
// The same lines joined by line breaks.
QString hudShownText(const QString& text, HUDStageKind kind, qreal width);
// The font hudShownLines() measured its lines in.
QFont hudShownFont(HUDStageKind kind, int lineCount);

// The pill's outline as the frame draws it, in the panel's coordinates
// (empty while it is closed): the window's shape where nothing composites
// its transparent corners.
QPainterPath hudOutline(const HUDScene& scene);

void paintHUD(QPainter& painter, const HUDScene& scene);

} // namespace pm
