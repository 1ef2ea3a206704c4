#pragma once

#include "hud/HUDStage.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace pm {

// The pill's fonts: one place, so that the text is measured with the very
// font it is drawn with.
QFont hudTextFont(bool compact);
inline QFont hudTextFont(HUDStageKind kind)
{
    return hudTextFont(kind == HUDStageKind::heard || kind == HUDStageKind::state);
}

// Text from outside (triggers, recognised speech, error messages) as the pill
// shows it: plain, on one line; line breaks and other control characters
// become spaces.
QString hudPlainLine(const QString& text);

// Width of `text` as the pill draws it.
qreal hudTextWidth(const QString& text, bool compact);

// The text colour of a stage (opacity included) and where a too-long text is cut.
QColor hudTextColor(HUDStageKind kind);
Qt::TextElideMode hudElideMode(HUDStageKind kind);

} // namespace pm
