/*
 * Builds Qt's easing curve from a spec's two control points.
 */
#include "design/Animation.h"

namespace pm {

QEasingCurve CurveSpec::easing() const
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1.0, 1.0));
    return curve;
}

} // namespace pm
