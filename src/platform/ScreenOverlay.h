#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

namespace pm {

// A surface of the desktop's shell rather than a window: above every window,
// on every virtual desktop, never focused and never hit by the pointer.
// Used from the GUI thread only.
class ScreenOverlay {
public:
    virtual ~ScreenOverlay() = default;
    // Shows `frame` (its device pixel ratio honoured) with its top-left corner
    // `offset` logical pixels from the top-left corner of the screen named
    // `screen` (empty or unknown: the one the desktop picks). The frames
    // follow the display's refresh: a frame that comes while the last one is
    // not drawn yet takes its place.
    virtual void present(const QImage& frame, QPoint offset, const QString& screen) = 0;
    virtual void hide() = 0;
};

} // namespace pm
