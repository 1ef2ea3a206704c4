#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace pm {

// What the notch display needs to know of one screen, in logical pixels with
// the origin at the top left of the virtual desktop. A notched screen has
// auxiliary areas left and right of its notch along the top edge; no Linux
// screen reports them today, but the layout handles both.
struct HUDScreen {
    QString name;
    QRectF frame;
    QRectF visibleFrame; // the frame less panels and bars along its edges
    qreal safeAreaTopInset = 0;
    std::optional<QRectF> auxiliaryTopLeft;
    std::optional<QRectF> auxiliaryTopRight;
    friend bool operator==(const HUDScreen&, const HUDScreen&) = default;
};

// The screens of the system, in its own order, and which one holds the focus.
class HUDScreenSource {
public:
    virtual ~HUDScreenSource() = default;
    virtual QList<HUDScreen> screens() const = 0;
    // Index into screens() of the screen with the focus, or nullopt.
    virtual std::optional<qsizetype> mainScreen() const = 0;
};

// The Qt screens: the primary screen first (it carries the desktop's panel, as
// the built-in screen does on a laptop), then the others in Qt's order. The
// screen with the focus is the one of the focused window of this program, else
// the one under the mouse pointer.
class QtHUDScreenSource final : public HUDScreenSource {
public:
    QList<HUDScreen> screens() const override;
    std::optional<qsizetype> mainScreen() const override;
};

} // namespace pm
