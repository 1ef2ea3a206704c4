/*
 * Builds rounded outlines as painter paths and paints fills, borders, shadows and focus rings with
 * them. The path builders depend on their arguments alone. The painting functions that change pen,
 * brush or hints save the painter's state first and restore it at the end; paintShadow leaves that
 * state as it is, because it rasterises the path into an image of its own, blurs that and draws
 * the coloured result.
 */
#include "design/Shapes.h"

#include "design/Theme.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pm::shapes {

namespace {

// The continuous corner as three cubic segments, in units of the radius,
// measured back along the incoming edge (a) and along the outgoing edge (b).
constexpr double kExtent = 1.52866483;
struct CornerPoint {
    double a, b;
};
constexpr CornerPoint kSegments[3][3] = {
    {{1.08849323, 0.0}, {0.86840689, 0.02250452}, {0.66993427, 0.06549600}},
    {{0.37282383, 0.13321227}, {0.13321227, 0.37282383}, {0.06549600, 0.66993427}},
    {{0.02250452, 0.86840689}, {0.0, 1.08849323}, {0.0, kExtent}},
};

// `in` and `out` are unit vectors along the direction of travel before and after the corner. For
// corner (100, 0), in (1, 0), out (0, 1) and r = 10 the curve runs from (84.7, 0) to (100, 15.3).
void addCorner(QPainterPath& path, QPointF corner, QPointF in, QPointF out, double r)
{
    auto at = [&](CornerPoint p) { return corner - in * (p.a * r) + out * (p.b * r); };
    path.lineTo(at({kExtent, 0.0}));
    for (const auto& seg : kSegments)
        path.cubicTo(at(seg[0]), at(seg[1]), at(seg[2]));
}

// Box sizes whose three passes approximate a Gaussian of `sigma`.
std::vector<int> boxesForGauss(double sigma)
{
    const int n = 3;
    // Mixes two odd widths around the ideal one to come near the wanted variance. Sigma 4 gives an
    // ideal of 8.06, so wl = 7, wu = 9, m = round(1.5) = 2 and the widths are 7, 7, 9.
    const double ideal = std::sqrt((12.0 * sigma * sigma / n) + 1.0);
    int wl = int(std::floor(ideal));
    // An odd width has a centre pixel, which makes (box - 1) / 2 a whole radius.
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
    const int m = int(std::round(mIdeal));
    std::vector<int> sizes;
    sizes.reserve(n);
    for (int i = 0; i < n; ++i)
        sizes.push_back(i < m ? wl : wu);
    return sizes;
}

// Keeps a running sum along each line, so the cost per pixel does not grow with r; samples past an
// end repeat the edge pixel. src and dst must be different buffers, because values behind i are
// still read after dst is written.
void boxBlurPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r, bool horizontal)
{
    const int len = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        auto idx = [&](int i) { return horizontal ? line * w + i : i * w + line; };
        float acc = 0;
        for (int i = -r; i <= r; ++i)
            acc += src[idx(std::clamp(i, 0, len - 1))];
        for (int i = 0; i < len; ++i) {
            dst[idx(i)] = acc * scale;
            acc += src[idx(std::min(i + r + 1, len - 1))] - src[idx(std::max(i - r, 0))];
        }
    }
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const double half = std::min(rect.width(), rect.height()) / 2.0;
    const double r = std::clamp(radius, 0.0, half);
    if (r <= 0.0) {
        path.addRect(rect);
        return path;
    }
    // Two corners share a side, so each may take at most half of it. In a 40 by 20 rectangle half
    // is 10: r = 6 needs 9.2 and fits, r = 7 needs 10.7 and turns circular.
    if (r * kExtent > half) {
        path.addRoundedRect(rect, r, r);
        return path;
    }
    path.moveTo(rect.left() + r * kExtent, rect.top());
    addCorner(path, rect.topRight(), {1, 0}, {0, 1}, r);
    addCorner(path, rect.bottomRight(), {0, 1}, {-1, 0}, r);
    addCorner(path, rect.bottomLeft(), {-1, 0}, {0, -1}, r);
    addCorner(path, rect.topLeft(), {0, -1}, {1, 0}, r);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2.0;
    path.addRoundedRect(rect, r, r);
    return path;
}

void fillAndBorder(
    QPainter& painter, const QRectF& rect, double radius, const QBrush& fill, const QColor& border, double borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuousRoundedRect(rect, radius));
    // A pen of width 0 would still draw a hairline in Qt, so zero must skip the stroke.
    if (borderWidth > 0 && border.alpha() > 0) {
        // The radius shrinks with the inset, which keeps both curves concentric: width 2 and
        // radius 10 stroke a path inset by 1 with radius 9.
        const double inset = borderWidth / 2.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, borderWidth));
        painter.drawPath(
            continuousRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
    }
    painter.restore();
}

void fillAndBorderCapsule(
    QPainter& painter, const QRectF& rect, const QBrush& fill, const QColor& border, double borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(capsule(rect));
    if (borderWidth > 0 && border.alpha() > 0) {
        const double inset = borderWidth / 2.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, borderWidth));
        painter.drawPath(capsule(rect.adjusted(inset, inset, -inset, -inset)));
    }
    painter.restore();
}

void paintShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset)
{
    if (color.alpha() == 0 || path.isEmpty())
        return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // In device pixels: radius 12 at a ratio of 2 gives sigma 12 and pad 38. The floor of 0.01
    // keeps sigma above zero.
    const double sigma = std::max(radius / 2.0, 0.01) * dpr;
    const int pad = int(std::ceil(sigma * 3.0)) + 2;
    const QRectF bounds = path.boundingRect();
    const int w = int(std::ceil(bounds.width() * dpr)) + 2 * pad;
    const int h = int(std::ceil(bounds.height() * dpr)) + 2 * pad;
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return;

    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The last transform applies first: the path moves to the origin, is scaled, then shifted
        // by the padding. The painter ends with this scope, before the mask is read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(pad, pad);
        p.scale(dpr, dpr);
        p.translate(-bounds.topLeft());
        p.fillPath(path, Qt::black);
    }
    std::vector<float> a(size_t(w) * h), b(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = line[x] / 255.0f;
    }
    // Each round leaves its result back in a.
    for (int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        boxBlurPass(a, b, w, h, r, true);
        boxBlurPass(b, a, w, h, r, false);
    }
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    const float alpha = color.alphaF();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float k = std::clamp(a[size_t(y) * w + x], 0.0f, 1.0f) * alpha;
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::round(k * 255.0f))));
        }
    }
    shadow.setDevicePixelRatio(dpr);
    painter.drawImage(bounds.topLeft() + offset - QPointF(pad / dpr, pad / dpr), shadow);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A faded painter would otherwise fade the ring too.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer = rect.adjusted(0.75, 0.75, -0.75, -0.75);
    const double r = std::min(radius, std::min(outer.width(), outer.height()) / 2);
    painter.setPen(QPen(PMTheme::accent, 1.5));
    painter.drawPath(continuousRoundedRect(outer, r));
    // 1.25 is half of both line widths (0.75 + 0.5), so the white line touches the accent line
    // without covering it.
    const QRectF inner = outer.adjusted(1.25, 1.25, -1.25, -1.25);
    painter.setPen(QPen(palette::white(0.9), 1));
    painter.drawPath(continuousRoundedRect(inner, std::max(0.0, r - 1.25)));
    painter.restore();
}

} // namespace pm::shapes
