/*
 * Builds symbol shapes as painter paths and lists their builders by name in one table. Small
 * helpers make open or closed paths, outline() turns strokes into areas, and unite() and minus()
 * combine areas, so what a builder returns is a region to fill and not a line to stroke. The
 * stroke width `w`, in units of the box, travels from the table entry down to outline(); shapes
 * made of solid areas ignore it. Nothing is shared between calls except the table itself, which
 * drawnGlyphs() creates once.
 */
#include "design/SymbolGlyphs.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <numbers>

// The drawn glyphs. Each is composed from a few strokes and shapes in a
// 24 by 24 box with about 2 units of margin; filled variants knock their
// inner mark out of the filled enclosure, slashed ones cut a gap along the
// slash, badged ones cut a ring around the badge.

namespace pm::symbols::detail {

namespace {

using P = QPainterPath;
using Pt = QPointF;

// Turns a path into the area its stroke would cover. The raw stroke can overlap itself where lines
// cross or bend; winding fill counts such overlaps as inside, and simplified() then merges them,
// so later unions and cuts work on one clean-edged region. A closed path becomes a band with a
// hole: a circle gives a ring.
P outline(const P& p, double w, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    P out = stroker.createStroke(p);
    out.setFillRule(Qt::WindingFill);
    return out.simplified();
}

// Leaves the path open, so outline() puts a cap on both ends; use polygon() where the last point
// must join the first. An empty list gives an empty path.
P polyline(std::initializer_list<Pt> pts)
{
    P p;
    bool first = true;
    for (const Pt& pt : pts) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    return p;
}

// The closed result can serve in two ways: directly as a filled area, or through outline() as a
// frame with a proper join at the starting corner.
P polygon(std::initializer_list<Pt> pts)
{
    P p = polyline(pts);
    p.closeSubpath();
    return p;
}

P line(Pt a, Pt b) { return polyline({a, b}); }

P circle(Pt c, double r)
{
    P p;
    p.addEllipse(c, r, r);
    return p;
}

P ellipse(Pt c, double rx, double ry)
{
    P p;
    p.addEllipse(c, rx, ry);
    return p;
}

P rrect(double x, double y, double w, double h, double r)
{
    P p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

// Angles follow Qt: 0 is at three o'clock and positive sweeps run counterclockwise on screen. A
// start of -45 with a sweep of 90 therefore bulges to the right, from lower right to upper right.
P arc(Pt c, double r, double startDeg, double sweepDeg)
{
    P p;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Starts the path on the arc; without it arcTo() would first draw a line from the path's
    // origin.
    p.arcMoveTo(box, startDeg);
    p.arcTo(box, startDeg, sweepDeg);
    return p;
}

// Merges areas one after another into a single region, so overlapping parts leave neither inner
// edges nor holes.
P unite(std::initializer_list<P> parts)
{
    P out;
    out.setFillRule(Qt::WindingFill);
    for (const P& part : parts)
        out = out.united(part);
    return out;
}

// Open strokes are gathered, not united: a union treats them as empty areas.
P join(std::initializer_list<P> parts)
{
    P out;
    for (const P& part : parts)
        out.addPath(part);
    return out;
}

P minus(const P& a, const P& b) { return a.subtracted(b); }

// `about` is the point that stays in place. The transforms apply to a point in reverse order: to
// the origin, scale, and back. Stroke widths already turned into area shrink along with the rest,
// which is why callers pass an enlarged w.
P scaled(const P& p, double s, Pt about = {12, 12})
{
    QTransform t;
    t.translate(about.x(), about.y());
    t.scale(s, s);
    t.translate(-about.x(), -about.y());
    return t.map(p);
}

P moved(const P& p, double dx, double dy) { return QTransform::fromTranslate(dx, dy).map(p); }

// The radius is 0.75 w, so a dot is one and a half strokes across: 3 units at w = 2.
P dot(Pt c, double w) { return circle(c, w * 0.75); }

// Marks drawn at full size; enclosures scale them down and keep the stroke.
P xmarkMark(double w) { return outline(join({line({6.5, 6.5}, {17.5, 17.5}), line({17.5, 6.5}, {6.5, 17.5})}), w); }
P checkMark(double w) { return outline(polyline({{5, 12.5}, {10, 17.5}, {19, 6.5}}), w); }
P plusMark(double w) { return outline(join({line({12, 5}, {12, 19}), line({5, 12}, {19, 12})}), w); }
P minusMark(double w) { return outline(line({5, 12}, {19, 12}), w); }
// Bar and dot are 4.5 - 1.45 w apart once the round cap and the dot's radius are taken off, so
// they merge when w passes about 3.1. Inside an enclosure the w that counts is the enlarged one.
P exclamationMark(double w) { return unite({outline(line({12, 5}, {12, 14}), w * 1.1), dot({12, 18.5}, w * 1.2)}); }
P infoMark(double w) { return unite({outline(line({12, 10.5}, {12, 18}), w), dot({12, 6.5}, w * 1.1)}); }
// The hook runs from the left over the top and curls back to the middle at (12, 14.5), straight
// above the dot.
P questionMark(double w)
{
    P q;
    q.moveTo(8, 8.5);
    q.cubicTo(8, 3.5, 16, 3.5, 16, 8.5);
    q.cubicTo(16, 11.5, 12, 11.5, 12, 14.5);
    return unite({outline(q, w), dot({12, 18.5}, w * 1.1)});
}
P ellipsisMark(double w) { return unite({dot({6, 12}, w * 1.3), dot({12, 12}, w * 1.3), dot({18, 12}, w * 1.3)}); }
// The base form points right and is turned about the centre of the box. Positive angles turn
// clockwise on screen, so 90 points down, 180 left and -90 up.
P chevron(double w, double angleDeg)
{
    const P c = outline(polyline({{9, 5}, {16, 12}, {9, 19}}), w);
    QTransform t;
    t.translate(12, 12);
    t.rotate(angleDeg);
    t.translate(-12, -12);
    return t.map(c);
}
// Shaft and head meet in the same tip point; as they are outlined together, the stroke merges
// there without a seam.
P arrowDown(double w)
{
    return outline(join({line({12, 4}, {12, 19.5}), polyline({{6, 13.5}, {12, 19.5}, {18, 13.5}})}), w);
}
P arrowUpRight(double w) { return outline(join({line({7, 17}, {17, 7}), polyline({{9, 7}, {17, 7}, {17, 15}})}), w); }

P circleFill() { return circle({12, 12}, 10); }
// The centre line is pulled in by half the stroke, so the ring's outer edge stays at radius 10 for
// any w below 20 and matches circleFill().
P ringShape(double w) { return outline(circle({12, 12}, 10 - w / 2), w); }

// "X.circle.fill": the mark knocked out of a filled disc.
P circledFill(P (*mark)(double), double w) { return minus(circleFill(), scaled(mark(w / 0.55), 0.55)); }
// "X.circle": the mark inside a ring.
P circled(P (*mark)(double), double w) { return unite({ringShape(w), scaled(mark(w / 0.55), 0.55)}); }
// The stroke is centred on this rectangle, so the frame reaches w / 2 beyond the 3 to 21 range on
// each side.
P squareFrame(double w) { return outline(rrect(3, 3, 18, 18, 4), w); }
// Dividing w by the scale cancels the shrinking of the stroke: at w = 2 the mark is drawn with
// 3.64, and 3.64 * 0.55 is 2 again. Change both factors together, or the mark and its frame get
// different line weights.
P squared(P (*mark)(double), double w) { return unite({squareFrame(w), scaled(mark(w / 0.55), 0.55)}); }
P wideFrame(double w) { return outline(rrect(2, 5, 20, 14, 3), w); }
// Uses 0.5 where the square and round enclosures use 0.55, as this frame is just 14 units high;
// the divisor and the scale must again be the same.
P framed(P (*mark)(double), double w) { return unite({wideFrame(w), scaled(mark(w / 0.5), 0.5)}); }

// The gap is 3.2 w wide and the slash w, which leaves 1.1 w clear on both sides of it: 2.2 units
// at w = 2. The gap is cut from the base before the slash is added, as the other order would
// remove the slash too.
P slashed(const P& base, double w)
{
    const P slash = line({4, 3}, {20, 21});
    return unite({minus(base, outline(slash, w * 3.2)), outline(slash, w)});
}

// A badge disc at the top right with a gap ring around it.
P badged(const P& base, double w, P (*mark)(double) = nullptr, Pt c = {18, 6}, double r = 5)
{
    P b = circle(c, r);
    // Without a mark the badge is a plain disc. A mark is shrunk about the box centre (12, 12) and
    // then moved by the distance from there to c, which puts it in the middle of the disc. The
    // scale is fixed, so a larger r enlarges the disc but not the mark.
    if (mark)
        b = minus(b, moved(scaled(mark(w / 0.33), 0.33), c.x() - 12, c.y() - 12));
    // Cuts a hole 1.1 w larger than the disc, the same clearance as beside a slash. With r = 5 and
    // w = 2 the hole has radius 7.2. The disc is added after the cut so that it survives it.
    return unite({minus(base, circle(c, r + w * 1.1)), b});
}

P waveformShape(double w)
{
    const double xs[] = {3, 6.5, 10, 13.5, 17, 20.5};
    // Full bar heights, centred on y = 12; the third bar runs from 4.5 to 19.5, and the round caps
    // add w / 2 at both ends. The loop below expects as many heights as positions.
    const double hs[] = {3, 9, 15, 11, 6.5, 3};
    P p;
    for (int i = 0; i < 6; ++i)
        p.addPath(line({xs[i], 12 - hs[i] / 2}, {xs[i], 12 + hs[i] / 2}));
    return outline(p, w);
}

// The corner radius is half the width of 7, so both ends are full half circles.
P micBody() { return rrect(8.5, 2.5, 7, 12, 3.5); }
// The cradle curve is lowest at (10.5 + 3 * 19 + 3 * 19 + 10.5) / 8 = 16.9, which is why the stem
// starts at y = 17: it meets the curve there. Moving the control points means moving the stem.
P micStand(double w)
{
    P u;
    u.moveTo(5.5, 10.5);
    u.cubicTo(5.5, 19, 18.5, 19, 18.5, 10.5);
    return outline(join({u, line({12, 17}, {12, 21}), line({8.5, 21}, {15.5, 21})}), w);
}
P mic(double w) { return unite({outline(micBody(), w), micStand(w)}); }
P micFill(double w) { return unite({micBody(), micStand(w)}); }

P speakerBody() { return polygon({{2.5, 9}, {6.5, 9}, {11.5, 4.5}, {11.5, 19.5}, {6.5, 15}, {2.5, 15}}); }
// The arcs share the centre (11.5, 12) on the speaker's right edge and have radii 4, 7.5 and 11.
// The third one already reaches x = 22.5, so a fourth would leave the box.
P speakerWaves(int count, double w)
{
    P p;
    for (int i = 0; i < count; ++i)
        p.addPath(arc({11.5, 12}, 4 + i * 3.5, -45, 90));
    return outline(p, w);
}
P speaker(int waves, bool fill, double w)
{
    // Outlining centres the stroke on the edge, so the outlined body stands w / 2 outside the
    // filled one.
    const P body = fill ? speakerBody() : outline(speakerBody(), w);
    return waves > 0 ? unite({body, speakerWaves(waves, w)}) : body;
}

// rayIn and rayOut are distances from the centre. The two sun symbols share the disc and the inner
// distance of 7 and differ in the outer one, 10 against 8, which alone makes the rays long or
// short.
P sunShape(double w, double rayIn, double rayOut)
{
    P rays;
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        rays.addPath(line({12 + rayIn * std::cos(a), 12 + rayIn * std::sin(a)},
            {12 + rayOut * std::cos(a), 12 + rayOut * std::sin(a)}));
    }
    return unite({outline(circle({12, 12}, 4), w), outline(rays, w)});
}

// The second circle bites into the upper right of the first, which leaves a crescent open to that
// side.
P moonShape() { return minus(circle({11, 13}, 8.5), circle({16.5, 8}, 7.5)); }

// The shackle's legs end at y = 10.5, the top edge of the body, so the union joins them in both
// the filled and the outlined form. Move both when changing that height.
P lockShape(bool fill, double w)
{
    const P body = rrect(5, 10.5, 14, 11, 2.5);
    P shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7.5);
    shackle.cubicTo(8, 2, 16, 2, 16, 7.5);
    shackle.lineTo(16, 10.5);
    return unite({fill ? body : outline(body, w), outline(shackle, w)});
}

// The second curve ends on the first one's starting point, so the outline closes at the left
// corner. The pupil is a solid disc whose size does not follow w.
P eyeShape(double w)
{
    P almond;
    almond.moveTo(2, 12);
    almond.cubicTo(7, 4.5, 17, 4.5, 22, 12);
    almond.cubicTo(17, 19.5, 7, 19.5, 2, 12);
    return unite({outline(almond, w), circle({12, 12}, 3.2)});
}

P envelopeShape(double w)
{
    return unite({outline(rrect(2.5, 5.5, 19, 13, 2.5), w), outline(polyline({{3.5, 7}, {12, 13}, {20.5, 7}}), w)});
}

// The top right corner is cut off from (14, 2.5) to (19, 7.5); docShape() draws the fold as a
// polyline through these same two points, so they must be changed in both places.
P docOutline() { return polygon({{5.5, 2.5}, {14, 2.5}, {19, 7.5}, {19, 21.5}, {5.5, 21.5}}); }
// The lines of text lie at y = 11.5, 14.7 and 17.9 for a count of 3. A fourth would fall at 21.1,
// onto the bottom edge at 21.5. A count of 0 leaves the page blank.
P docShape(double w, int textLines)
{
    P lines;
    for (int i = 0; i < textLines; ++i)
        lines.addPath(line({8.5, 11.5 + i * 3.2}, {16, 11.5 + i * 3.2}));
    P parts = unite({outline(docOutline(), w), outline(polyline({{14, 2.5}, {14, 7.5}, {19, 7.5}}), w)});
    return textLines > 0 ? unite({parts, outline(lines, w * 0.8)}) : parts;
}

P folderShape(double w)
{
    return outline(polygon({{2.5, 5}, {9, 5}, {11, 7.5}, {21.5, 7.5}, {21.5, 19.5}, {2.5, 19.5}}), w);
}

// The teeth are drawn around the origin and turned in steps of 45 degrees. They start at radius
// 5.5, inside the disc of 7.5, so the union fuses them with it. At that radius a tooth spans about
// 40 of its 45 degrees, so neighbours do not overlap before they are united.
P gearShape(double w)
{
    P teeth;
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(12, 12);
        t.rotate(i * 45.0);
        teeth.addPath(t.map(rrect(-2, -10.5, 4, 5, 1)));
    }
    // A heavier stroke narrows the hole, so the solid gear gains weight along with the stroked
    // symbols: the radius is 2.6 at w = 2.
    return minus(unite({circle({12, 12}, 7.5), teeth}), circle({12, 12}, 3 - w * 0.2));
}

// Five keys spaced 3.25 apart, from x = 5.5 to 18.5, sit evenly about the centre. The rows are 3
// apart and a key is 1.1 w wide, so the dots start to touch at a w of about 2.7.
P keyboardShape(double w)
{
    P keys;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 5; ++i)
            keys.addPath(circle({5.5 + i * 3.25, 9.5 + row * 3}, w * 0.55));
    return unite({outline(rrect(1.5, 5.5, 21, 13, 2.5), w), keys, outline(line({8, 15.5}, {16, 15.5}), w)});
}

// Both links are laid out flat, sharing the stretch from x = 10.5 to 13.5, and turned together
// afterwards; -45 degrees raises the right end.
P linkShape(double w)
{
    QTransform t;
    t.translate(12, 12);
    t.rotate(-45);
    t.translate(-12, -12);
    return t.map(unite({outline(rrect(2.5, 9, 11, 6, 3), w), outline(rrect(10.5, 9, 11, 6, 3), w)}));
}

// The two curved lines mirror each other about y = 12. The upper one has its centre at y = -2 and
// radius 14, so it sinks to the middle line at x = 12 and rises to about y = 9.5 at its ends.
P globeShape(double w)
{
    return unite({ringShape(w), outline(ellipse({12, 12}, 4, 9.5), w), outline(line({2.5, 12}, {21.5, 12}), w),
        outline(arc({12, -2}, 14, -125, 70), w), outline(arc({12, 26}, 14, 55, 70), w)});
}

P appShape(double w) { return outline(rrect(3, 3, 18, 18, 5), w); }

P trashShape(double w)
{
    return unite({outline(line({3.5, 6}, {20.5, 6}), w), outline(polyline({{9, 6}, {9, 3}, {15, 3}, {15, 6}}), w),
        outline(polygon({{5.5, 6}, {7, 21}, {17, 21}, {18.5, 6}}), w),
        outline(join({line({10, 10}, {10, 17}), line({14, 10}, {14, 17})}), w * 0.8)});
}

// The handle starts 7.07 from the lens centre, just outside the centre line at 6.5. The round cap
// and the ring's own thickness close that distance, so no gap shows at ordinary widths.
P magnifierShape(double w)
{
    return unite({outline(circle({10, 10}, 6.5), w), outline(line({15, 15}, {20.5, 20.5}), w * 1.2)});
}

// The point (12, 12) occurs twice, so the single closed line forms two triangles that meet at the
// waist. The small filled triangle is the sand in the lower half.
P hourglassShape(double w)
{
    return unite({outline(polygon({{6, 3}, {18, 3}, {12, 12}, {18, 21}, {6, 21}, {12, 12}}), w),
        polygon({{9, 19}, {15, 19}, {12, 15.5}})});
}

P timerShape(double w)
{
    return unite({outline(circle({12, 13.5}, 8), w), outline(line({12, 13.5}, {12, 9}), w),
        outline(line({10, 2.5}, {14, 2.5}), w)});
}

// Each side is a curve whose control point is the star's centre, which pulls it inwards and leaves
// four sharp tips. With r = 8 the middle of a side is just 2.8 from the centre.
P star4(Pt c, double r)
{
    P p;
    p.moveTo(c.x(), c.y() - r);
    p.quadTo(c, {c.x() + r, c.y()});
    p.quadTo(c, {c.x(), c.y() + r});
    p.quadTo(c, {c.x() - r, c.y()});
    p.quadTo(c, {c.x(), c.y() - r});
    p.closeSubpath();
    return p;
}

P sparklesShape() { return unite({star4({10, 13}, 8), star4({18.5, 5.5}, 3.5), star4({19, 18}, 2.5)}); }

// Ends at (14.5, 9.5), which leaves the upper right of the box free for the rays or stars that the
// table entries add.
P wandShape(double w) { return outline(line({3.5, 20.5}, {14.5, 9.5}), w * 1.2); }

P boltShape() { return polygon({{13.5, 2}, {5, 13.5}, {11.5, 13.5}, {10.5, 22}, {19, 10.5}, {12.5, 10.5}}); }

P playShape() { return polygon({{7, 4}, {19.5, 12}, {7, 20}}); }

// The stem at x = 11.4 runs into the head, whose right edge is at 11.8, so the union makes one
// piece of them.
P noteShape(double w)
{
    return unite({ellipse({8, 18}, 3.8, 3), outline(line({11.4, 18}, {11.4, 3.5}), w),
        outline(polyline({{11.4, 3.5}, {18, 6}, {18, 9}, {11.4, 7}}), w)});
}

// The tail's upper points lie inside the body, which ends at y = 17.5, so the union leaves no line
// between the two.
P bubbleShape()
{
    P p;
    p.addRoundedRect(QRectF(2.5, 3.5, 19, 14), 6, 6);
    return unite({p, polygon({{6, 15}, {6, 21.5}, {12, 16}})});
}

// Each mark is a disc with a triangle overlapping its lower part as the tail; the second mark is
// the first one shifted by 6.
P quoteMarks()
{
    return unite({circle({9, 10}, 1.9), circle({15, 10}, 1.9), polygon({{7.3, 10.5}, {10.8, 10.5}, {8, 14}}),
        polygon({{13.3, 10.5}, {16.8, 10.5}, {14, 14}})});
}

P textLines(double w, bool justify)
{
    P p;
    // Right ends of the lines when they are not justified; the uneven lengths make the ragged
    // edge. Justified text ends at 20 throughout.
    const double ends[] = {20, 16, 20, 13};
    for (int i = 0; i < 4; ++i)
        p.addPath(line({4.0, 6.0 + i * 4}, {justify ? 20.0 : ends[i], 6.0 + i * 4}));
    return outline(p, w);
}

// The right and left curves are mirror images about x = 12, with the control points in reverse
// order: (17, 19) answers to (7, 19) and (20, 14) to (4, 14). Change them in pairs to keep the
// shield symmetric.
P shieldShape()
{
    P p;
    p.moveTo(12, 2);
    p.lineTo(20, 5);
    p.cubicTo(20, 14, 17, 19, 12, 22);
    p.cubicTo(7, 19, 4, 14, 4, 5);
    p.closeSubpath();
    return p;
}

// Walks around the centre in steps of 15 degrees, alternating between radius 10.5 and 8.6, which
// gives 12 tips. Subtracting a quarter turn puts the first tip at the top. The loop includes 2 *
// n, so the last point falls on the first before the path is closed.
P sealShape()
{
    P p;
    const int n = 12;
    for (int i = 0; i <= 2 * n; ++i) {
        const double a = i * std::numbers::pi / n - std::numbers::pi / 2;
        const double r = i % 2 == 0 ? 10.5 : 8.6;
        const Pt pt(12 + r * std::cos(a), 12 + r * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

P triangleShape() { return polygon({{12, 2.5}, {22, 20.5}, {2, 20.5}}); }

// The half step turns the corners to 22.5, 67.5 degrees and so on, so the octagon has flat sides
// at the top, bottom, left and right; without it a corner would point right. The ninth point
// repeats the first.
P octagonShape()
{
    P p;
    for (int i = 0; i <= 8; ++i) {
        const double a = (i + 0.5) * std::numbers::pi / 4;
        const Pt pt(12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

// The three buttons sit at y = 6.3, about midway between the top edge at 4 and the divider at 8.5.
// Their size is fixed and does not follow w.
P windowShape(double w)
{
    return unite({outline(rrect(2, 4, 20, 16, 3), w), outline(line({2, 8.5}, {22, 8.5}), w * 0.8),
        circle({5, 6.3}, 0.9), circle({7.8, 6.3}, 0.9), circle({10.6, 6.3}, 0.9)});
}

P monitorShape(double w)
{
    return unite({outline(rrect(2, 3, 20, 13.5, 2), w), outline(line({12, 16.5}, {12, 20}), w),
        outline(line({8, 20.5}, {16, 20.5}), w)});
}

// x and y are the top left corner of a frame 17 by 13 in size, and the hills and the sun are
// placed relative to it, so the picture can be moved as a whole.
P photoShape(double w, double x, double y)
{
    return unite({outline(rrect(x, y, 17, 13, 2.5), w),
        outline(polyline({{x + 2, y + 11}, {x + 6.5, y + 6}, {x + 10, y + 9.5}, {x + 12.5, y + 7}, {x + 15, y + 10}}),
            w * 0.8),
        circle({x + 12.5, y + 3.8}, 1.4)});
}

P cameraShape(double w)
{
    return unite({outline(rrect(2, 7, 20, 13, 3), w), outline(polyline({{8, 7}, {9.5, 4}, {14.5, 4}, {16, 7}}), w),
        outline(circle({12, 13.5}, 3.8), w)});
}

P corners(double w)
{
    return outline(join({polyline({{3, 8}, {3, 3}, {8, 3}}), polyline({{16, 3}, {21, 3}, {21, 8}}),
                       polyline({{21, 16}, {21, 21}, {16, 21}}), polyline({{8, 21}, {3, 21}, {3, 16}})}),
        w);
}

// Dashes are 2 long with 2 between them, but the round caps lengthen them by w / 2 at each end.
// The visible gap is therefore 2 - w, and the dashes stay apart while w is below 2.
P dashedRect(double w)
{
    P dashes;
    for (double x = 4; x < 19; x += 4)
        dashes.addPath(line({x, 5}, {x + 2, 5})), dashes.addPath(line({x, 19}, {x + 2, 19}));
    for (double y = 8; y < 17; y += 4)
        dashes.addPath(line({3, y}, {3, y + 2})), dashes.addPath(line({21, y}, {21, y + 2}));
    return outline(dashes, w);
}

P personShape(double w)
{
    P body;
    body.moveTo(7, 21);
    body.cubicTo(7, 13.5, 17, 13.5, 17, 21);
    return unite({outline(circle({12, 8.5}, 3.5), w), outline(body, w)});
}

// The clapper is the lower half of a circle: it starts at 180 degrees, on the left, and sweeps
// counterclockwise through the bottom to the right.
P bellShape(double w)
{
    P b;
    b.moveTo(5, 17.5);
    b.lineTo(6.5, 15);
    b.lineTo(6.5, 10);
    b.cubicTo(6.5, 3.5, 17.5, 3.5, 17.5, 10);
    b.lineTo(17.5, 15);
    b.lineTo(19, 17.5);
    b.closeSubpath();
    return unite({outline(b, w), outline(arc({12, 18.5}, 2.3, 180, 180), w)});
}

// `at` is the top left corner and s the side of the square the letter fills. The stroke is 0.7 w,
// as the letters are much smaller than the marks drawn at full size.
P zLetter(Pt at, double s, double w)
{
    return outline(polyline({at, {at.x() + s, at.y()}, {at.x(), at.y() + s}, {at.x() + s, at.y() + s}}), w * 0.7);
}

// The mouth sweeps from 200 to 340 degrees, through 270 at the bottom, which makes it curve
// upwards at the ends.
P faceShape(double w)
{
    return unite({ringShape(w), circle({9, 10}, 1.3), circle({15, 10}, 1.3), outline(arc({12, 12}, 5, 200, 140), w)});
}

P toolShapes(double w)
{
    return unite({outline(line({5, 19}, {14, 10}), w * 1.4), outline(circle({16.5, 7.5}, 3.2), w),
        outline(line({19, 19}, {10, 10}), w * 1.2), outline(line({6, 6}, {9, 9}), w * 1.8)});
}

P slidersShape(double w)
{
    return unite({outline(join({line({3, 6}, {21, 6}), line({3, 12}, {21, 12}), line({3, 18}, {21, 18})}), w * 0.8),
        circle({8, 6}, 2.4), circle({16, 12}, 2.4), circle({10, 18}, 2.4)});
}

// The knobs sit at the centres of the rounded ends: 3.5, the corner radius, in from the side. The
// upper one is on the right and the lower one on the left, so the pair shows both positions.
P switchesShape(double w)
{
    return unite({outline(rrect(3, 3.5, 18, 7, 3.5), w), circle({17.5, 7}, 2.3), outline(rrect(3, 13.5, 18, 7, 3.5), w),
        circle({6.5, 17}, 2.3)});
}

P trayArrowDown(double w)
{
    return unite({outline(polyline({{6, 10}, {4, 10}, {4, 21}, {20, 21}, {20, 10}, {18, 10}}), w),
        outline(join({line({12, 2.5}, {12, 15}), polyline({{8, 11}, {12, 15}, {16, 11}})}), w)});
}

// The negative sweep draws the arc clockwise from the upper left, but the arrowhead is placed near
// its start, so the symbol reads as turning counterclockwise. The sweep of 290 degrees leaves an
// opening of 70 on the left.
P counterclockwise(double w)
{
    return unite({outline(arc({12, 12.5}, 8, 135, -290), w), outline(polyline({{4, 5}, {5.2, 10}, {10, 8.8}}), w)});
}

// Cuts four gaps on the diagonals of a band between radii 5 and 10. The cutting lines reach radius
// 11, past the band, and have flat caps, so the gaps run right through with straight sides. The
// thin outer rim is added after the cut and bridges them.
P lifebuoyShape(double w)
{
    P gaps;
    for (int i = 0; i < 4; ++i) {
        QTransform t;
        t.translate(12, 12);
        t.rotate(45 + i * 90);
        gaps.addPath(t.map(line({0, 0}, {0, -11})));
    }
    const P ring = minus(circle({12, 12}, 10), circle({12, 12}, 5));
    return unite({minus(ring, outline(gaps, w * 0.9, Qt::FlatCap)), outline(circle({12, 12}, 10 - w / 2), w * 0.6)});
}

// Spots and centre line are knocked out of the solid body. The line is a fixed 0.9 wide, so this
// form looks the same for any w.
P ladybugShape()
{
    return minus(unite({ellipse({12, 14}, 7.5, 8), ellipse({12, 5.5}, 3.5, 2.8)}),
        unite({circle({9, 11.5}, 1.5), circle({15, 11.5}, 1.5), circle({9.5, 17}, 1.4), circle({14.5, 17}, 1.4),
            outline(line({12, 7}, {12, 22}), 0.9)}));
}

// The outline variant: the shell drawn, the head filled, spots as dots.
P ladybugOutline(double w)
{
    // A flatter ellipse trims the head from below. In the middle the head ends at y = 6, one unit
    // above the shell's centre line at y = 7, so the cut follows the curve of the shell.
    const P head = minus(ellipse({12, 5.8}, 3.6, 3), ellipse({12, 10}, 7, 4));
    const P spots = unite({dot({9, 12}, w), dot({15, 12}, w), dot({9.3, 17}, w * 0.9), dot({14.7, 17}, w * 0.9)});
    const P feelers = join({line({10, 3.6}, {8.5, 1.8}), line({14, 3.6}, {15.5, 1.8})});
    return unite({outline(ellipse({12, 14.5}, 7.5, 7.5), w), head, outline(line({12, 8}, {12, 21.5}), w * 0.8), spots,
        outline(feelers, w * 0.7)});
}

// A figure with open arms inside a ring.
P accessibilityShape(double w)
{
    const P figure = join(
        {line({6.5, 9.5}, {17.5, 9.5}), line({12, 9.5}, {12, 14}), polyline({{8.8, 18.5}, {12, 14}, {15.2, 18.5}})});
    return unite({ringShape(w), dot({12, 6.3}, w * 1.1), outline(figure, w * 0.9)});
}

// A ring open at the top with a bar through the gap.
P powerShape(double w) { return outline(join({arc({12, 13}, 8, 125, 290), line({12, 2.5}, {12, 11.5})}), w); }

// A flat screen on a neck and foot.
P displayShape(double w)
{
    return unite({outline(rrect(2, 3.5, 20, 13, 1.5), w), polygon({{10.5, 16.5}, {13.5, 16.5}, {14.5, 20}, {9.5, 20}}),
        outline(line({7, 20.5}, {17, 20.5}), w)});
}

// The command key's mark: a square whose sides run on into four loops.
P commandShape(double w)
{
    // Each loop covers 270 degrees and leaves out the quarter that faces the middle. Its ends fall
    // on the ends of two sides: the first loop runs from (9, 6) round to (6, 9), where the lines x
    // = 9 and y = 9 begin.
    P p;
    p.addPath(arc({6, 6}, 3, 0, 270));
    p.addPath(arc({18, 6}, 3, 270, 270));
    p.addPath(arc({6, 18}, 3, 90, 270));
    p.addPath(arc({18, 18}, 3, 180, 270));
    p.addPath(join({line({9, 6}, {9, 18}), line({15, 6}, {15, 18}), line({6, 9}, {18, 9}), line({6, 15}, {18, 15})}));
    return outline(p, w);
}

// The bulb is a solid area and does not change with w; just the two bars of the socket below it
// do.
P bulbShape(double w)
{
    P bulb;
    bulb.moveTo(9, 16);
    bulb.cubicTo(9, 13, 5, 11.5, 5, 8);
    bulb.cubicTo(5, 0.5, 19, 0.5, 19, 8);
    bulb.cubicTo(19, 11.5, 15, 13, 15, 16);
    bulb.closeSubpath();
    return unite({bulb, outline(line({9.5, 19}, {14.5, 19}), w), outline(line({10.5, 22}, {13.5, 22}), w)});
}

P planeShape() { return polygon({{21.5, 2.5}, {2.5, 10.5}, {10, 13.5}, {13, 21.5}}); }

// p takes the values 8.5, 12 and 15.5 and serves as x for the pins above and below and as y for
// those at the sides. The pins end at 5 and 19, on the frame, so they join it.
P chipShape(double w)
{
    P pins;
    for (int i = 0; i < 3; ++i) {
        const double p = 8.5 + i * 3.5;
        pins.addPath(line({p, 2}, {p, 5}));
        pins.addPath(line({p, 19}, {p, 22}));
        pins.addPath(line({2, p}, {5, p}));
        pins.addPath(line({19, p}, {22, p}));
    }
    return unite({outline(rrect(5, 5, 14, 14, 2.5), w), rrect(9, 9, 6, 6, 1), outline(pins, w * 0.8)});
}

P terminalShape(double w)
{
    return unite({outline(rrect(2, 3.5, 20, 17, 3), w), outline(polyline({{6.5, 9}, {10, 12}, {6.5, 15}}), w),
        outline(line({12.5, 15.5}, {17, 15.5}), w)});
}

P stackShape(double w)
{
    return unite({outline(rrect(3, 8, 18, 13, 2.5), w), outline(line({5, 5}, {19, 5}), w),
        outline(line({7, 2.2}, {17, 2.2}), w)});
}

// `front` is used as a solid area to cut away the part of the back frame that it covers, and then
// outlined itself. Subtracting its outline instead would let the back frame show through the
// inside.
P overlappingRects(double w)
{
    const P front = rrect(2, 10, 15, 11, 2);
    return unite({minus(outline(rrect(7, 3, 15, 11, 2), w), front), outline(front, w)});
}

P gridSquares(int n, bool firstFilled, double w)
{
    const double cell = 20.0 / n;
    P all;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const P sq = rrect(2 + c * cell + 0.8, 2 + r * cell + 0.8, cell - 1.6, cell - 1.6, n > 2 ? 1.2 : 2);
            all = all.united(firstFilled && r == 0 && c == 0 ? sq : outline(sq, w * (n > 2 ? 0.7 : 1)));
        }
    }
    return all;
}

P groupRects(double w)
{
    return unite({outline(rrect(2, 6, 6, 12, 1.5), w), outline(rrect(9, 4, 6, 16, 1.5), w),
        outline(rrect(16, 6, 6, 12, 1.5), w)});
}

// The clip is solid and spans y = 2 to 6, so it covers the board's top edge at 4.
P clipboardShape(double w)
{
    return unite({outline(rrect(4, 4, 16, 18, 2.5), w), rrect(8.5, 2, 7, 4, 1.5), outline(rrect(7, 9, 10, 10, 1), w)});
}

P playpauseShape()
{
    return unite({polygon({{2, 5}, {11, 12}, {2, 19}}), rrect(14, 5, 3, 14, 1), rrect(19, 5, 3, 14, 1)});
}
// The table mirrors this shape for the backward symbol by mapping x to 24 - x, which moves the bar
// from 16.5...19.5 to 4.5...7.5. An edit here changes both symbols.
P forwardEnd() { return unite({polygon({{4, 5}, {15, 12}, {4, 19}}), rrect(16.5, 5, 3, 14, 1)}); }

P recordCircle(double w) { return unite({ringShape(w), circle({12, 12}, 5)}); }

// The half starts at the top, sweeps through the left to the bottom and is closed by the vertical
// diameter. Its radius of 10 equals the ring's outer edge, so the two line up.
P halfCircle(double w)
{
    P left;
    left.moveTo(12, 2);
    left.arcTo(QRectF(2, 2, 20, 20), 90, 180);
    left.closeSubpath();
    return unite({ringShape(w), left});
}

// Arcs of 29 degrees in steps of 45 leave gaps of 16. The offset of 8, half a gap, centres the
// gaps on the axes and diagonals: the first arc runs from 8 to 37 degrees, the next begins at 53.
P dashedCircle(double w)
{
    P arcs;
    for (int i = 0; i < 8; ++i)
        arcs.addPath(arc({12, 12}, 9.5, i * 45 + 8, 29));
    return outline(arcs, w);
}

// Radii 4, 8 and 12 around a dot at the left carry the outermost wave to x = 17.
P wavesRight(double w)
{
    P p;
    for (int i = 0; i < 3; ++i)
        p.addPath(arc({5, 12}, 4 + i * 4, -50, 100));
    return unite({circle({5, 12}, 1.8), outline(p, w)});
}

// The arcs span 45 to 135 degrees, so they open upwards from the dot. With radii 5, 10 and 15 the
// highest reaches y = 4.
P wifiShape(double w)
{
    P p;
    for (int i = 0; i < 3; ++i)
        p.addPath(arc({12, 19}, 5 + i * 5, 45, 90));
    return unite({circle({12, 19}, 1.8), outline(p, w)});
}

// The moon is shrunk about a point to its lower left, which clears the upper right for the two
// letters.
P moonZzz(double w)
{
    return unite({scaled(moonShape(), 0.78, {10, 14}), zLetter({15, 3}, 3.5, w), zLetter({19.5, 8.5}, 2.5, w)});
}

// The right bubble lies in front: its whole area is cut from the outline of the left one before
// its own outline is added. Both tails are united with their bodies first, so the cut and the
// outlines follow them as well. The exclamation mark belongs to the left bubble and is added last,
// untouched by the cut.
P bubblePair(double w)
{
    P left;
    left.addRoundedRect(QRectF(1.5, 3, 13, 10), 4.5, 4.5);
    left = unite({left, polygon({{4, 11}, {3.5, 16}, {8, 12.5}})});
    P right;
    right.addRoundedRect(QRectF(9.5, 10, 13, 9), 4.5, 4.5);
    right = unite({right, polygon({{20, 17}, {21, 21.5}, {16.5, 18.5}})});
    const P bang = unite({outline(line({8, 5.5}, {8, 8.5}), w * 0.8), dot({8, 10.6}, w * 0.8)});
    return unite({minus(outline(left, w), right), outline(right, w), bang});
}

// The lock's shackle is drawn with w / 0.45 and shrunk by 0.45, which brings it back to the
// shield's stroke width; its body is solid.
P lockShield(double w)
{
    const P lock = moved(scaled(lockShape(true, w / 0.45), 0.45), 0, 0.5);
    return unite({outline(shieldShape(), w), lock});
}

// The pins sit on two opposite corners of the dashed rectangle, (3, 5) and (21, 19), where its
// dashes leave room.
P pinsRect(double w) { return unite({dashedRect(w), circle({3, 5}, 2.2), circle({21, 19}, 2.2)}); }

} // namespace

QPainterPath neutralGlyph(double w)
{
    // A hollow rounded square with a dot: reads as "some symbol" without meaning anything.
    return unite({outline(rrect(4, 4, 16, 16, 4), w), dot({12, 12}, w * 1.2)});
}

// The table is built on the first call and kept for the life of the program, so the returned
// reference stays valid. It holds builders and not finished paths: a shape is computed anew
// whenever its entry is called with a width. The map sorts by name, so the order written here has
// no effect, and a name listed twice would still have one entry.
const std::map<QString, GlyphBuilder>& drawnGlyphs()
{
    static const std::map<QString, GlyphBuilder> table = {
        {"accessibility", [](double w) { return accessibilityShape(w); }},
        {"app", [](double w) { return appShape(w); }},
        {"app.badge.checkmark", [](double w) { return badged(appShape(w), w, checkMark); }},
        {"apple.logo", [](double w) { return chipShape(w); }},
        {"arrow.counterclockwise", [](double w) { return counterclockwise(w); }},
        {"arrow.down", [](double w) { return arrowDown(w); }},
        {"arrow.down.circle", [](double w) { return circled(arrowDown, w); }},
        {"arrow.up.right.square", [](double w) { return squared(arrowUpRight, w); }},
        {"backward.end", [](double) { return QTransform(-1, 0, 0, 1, 24, 0).map(forwardEnd()); }},
        {"bell.badge",
            [](double w) {
                // No mark is passed, so the badge is a plain dot, smaller than the default disc.
                return badged(bellShape(w), w, nullptr, {18.5, 5.5}, 3.5);
            }},
        {"bolt.fill", [](double) { return boltShape(); }},
        {"bubble.left.and.exclamationmark.bubble.right", [](double w) { return bubblePair(w); }},
        {"camera", [](double w) { return cameraShape(w); }},
        {"checkmark", [](double w) { return checkMark(w); }},
        {"checkmark.circle.fill", [](double w) { return circledFill(checkMark, w); }},
        {"checkmark.seal.fill", [](double w) { return minus(sealShape(), scaled(checkMark(w / 0.5), 0.5)); }},
        {"checkmark.shield",
            [](double w) {
                // The filled shield below uses the same scale and offset, so the check mark stays
                // in place when one symbol replaces the other.
                return unite({outline(shieldShape(), w), moved(scaled(checkMark(w / 0.5), 0.5), 0, -0.5)});
            }},
        {"checkmark.shield.fill",
            [](double w) { return minus(shieldShape(), moved(scaled(checkMark(w / 0.5), 0.5), 0, -0.5)); }},
        {"chevron.down", [](double w) { return chevron(w, 90); }},
        {"chevron.left.square", [](double w) { return squared([](double v) { return chevron(v, 180); }, w); }},
        {"chevron.right", [](double w) { return chevron(w, 0); }},
        {"chevron.right.square", [](double w) { return squared([](double v) { return chevron(v, 0); }, w); }},
        {"chevron.up", [](double w) { return chevron(w, -90); }},
        {"chevron.up.chevron.down",
            [](double w) {
                // The two chevrons are shrunk about the centre and moved 4.5 units apart from it
                // each way. Their centre lines then span about y = 5.3 to 9.2 and 14.9 to 18.7,
                // which leaves a clear band between them.
                return unite({moved(scaled(chevron(w / 0.55, -90), 0.55), 0, -4.5),
                    moved(scaled(chevron(w / 0.55, 90), 0.55), 0, 4.5)});
            }},
        {"circle.dashed", [](double w) { return dashedCircle(w); }},
        {"circle.lefthalf.filled", [](double w) { return halfCircle(w); }},
        {"command", [](double w) { return commandShape(w); }},
        {"desktopcomputer", [](double w) { return monitorShape(w); }},
        {"display", [](double w) { return displayShape(w); }},
        {"doc.on.clipboard", [](double w) { return clipboardShape(w); }},
        {"doc.plaintext", [](double w) { return docShape(w, 3); }},
        {"doc.text", [](double w) { return docShape(w, 3); }},
        {"doc.text.magnifyingglass",
            [](double w) {
                // The lens centre (10, 10) becomes (11, 11) when halved about the box centre and
                // (15.5, 16.5) after the move, exactly the centre of the disc cut from the page.
                // Change the cut and the move together.
                return unite({minus(docShape(w, 2), circle({15.5, 16.5}, 6.5)),
                    moved(scaled(magnifierShape(w / 0.5), 0.5), 4.5, 5.5)});
            }},
        {"ellipsis.circle.fill", [](double w) { return circledFill(ellipsisMark, w); }},
        {"envelope", [](double w) { return envelopeShape(w); }},
        {"envelope.badge",
            [](double w) {
                return badged(envelopeShape(w), w, nullptr, {19.5, 5.5}, 3.5);
            }},
        {"exclamationmark.circle.fill", [](double w) { return circledFill(exclamationMark, w); }},
        {"exclamationmark.triangle",
            [](double w) {
                // The triangle's centroid is at y = (2.5 + 20.5 + 20.5) / 3 = 14.5, so the mark
                // moves down by 2.5 from the box centre at 12. The filled triangle uses the same
                // offset.
                return unite({outline(triangleShape(), w), moved(scaled(exclamationMark(w / 0.5), 0.5), 0, 2.5)});
            }},
        {"exclamationmark.triangle.fill",
            [](double w) { return minus(triangleShape(), moved(scaled(exclamationMark(w / 0.5), 0.5), 0, 2.5)); }},
        {"eye.slash", [](double w) { return slashed(eyeShape(w), w); }},
        {"face.smiling", [](double w) { return faceShape(w); }},
        {"folder", [](double w) { return folderShape(w); }},
        {"forward.end", [](double) { return forwardEnd(); }},
        {"gearshape", [](double w) { return gearShape(w); }},
        {"globe", [](double w) { return globeShape(w); }},
        {"hourglass", [](double w) { return hourglassShape(w); }},
        {"info.circle", [](double w) { return circled(infoMark, w); }},
        {"keyboard", [](double w) { return keyboardShape(w); }},
        {"ladybug", [](double w) { return ladybugOutline(w); }},
        {"ladybug.fill", [](double) { return ladybugShape(); }},
        {"lifepreserver", [](double w) { return lifebuoyShape(w); }},
        {"lightbulb.fill", [](double w) { return bulbShape(w); }},
        {"link", [](double w) { return linkShape(w); }},
        {"lock", [](double w) { return lockShape(false, w); }},
        {"lock.fill", [](double w) { return lockShape(true, w); }},
        {"lock.shield", [](double w) { return lockShield(w); }},
        {"macwindow", [](double w) { return windowShape(w); }},
        {"magnifyingglass", [](double w) { return magnifierShape(w); }},
        {"mic", [](double w) { return mic(w); }},
        {"mic.badge.xmark",
            [](double w) {
                // This badge sits at the lower right, since the default place at the top right
                // would cut into the microphone's body.
                return badged(mic(w), w, xmarkMark, {18.5, 18}, 5);
            }},
        {"mic.fill", [](double w) { return micFill(w); }},
        {"mic.slash", [](double w) { return slashed(mic(w), w); }},
        {"minus", [](double w) { return minusMark(w); }},
        {"minus.circle.fill", [](double w) { return circledFill(minusMark, w); }},
        {"minus.rectangle", [](double w) { return framed(minusMark, w); }},
        {"moon", [](double) { return moonShape(); }},
        {"moon.zzz", [](double w) { return moonZzz(w); }},
        {"music.note", [](double w) { return noteShape(w); }},
        {"paperplane.fill", [](double) { return planeShape(); }},
        {"pencil",
            [](double w) {
                // A thick stroke forms the shaft; the solid triangle at its lower left end is the
                // point, and its size does not follow w.
                return unite({outline(line({5, 19}, {17, 7}), w * 1.6), polygon({{3, 21}, {3.8, 17.2}, {6.8, 20.2}})});
            }},
        {"person.wave.2",
            [](double w) {
                // Two arcs on each side of the same centre: -40 to 40 degrees on the right, 140 to
                // 220 on the left. The person is shrunk to 0.8 to fit between them, with w
                // enlarged to match.
                P waves;
                waves.addPath(arc({12, 9}, 7, -40, 80));
                waves.addPath(arc({12, 9}, 10, -40, 80));
                waves.addPath(arc({12, 9}, 7, 140, 80));
                waves.addPath(arc({12, 9}, 10, 140, 80));
                return unite({scaled(personShape(w / 0.8), 0.8, {12, 13}), outline(waves, w * 0.8)});
            }},
        {"photo.on.rectangle",
            [](double w) {
                // The rectangle cut from the back frame starts one unit left of and above the
                // photo, which begins at (2, 9), and ends at its right and bottom edges, 19 and
                // 22. It is solid, so no line of the back frame crosses the picture.
                return unite(
                    {minus(outline(rrect(6, 3, 16, 12, 2.5), w), rrect(1, 8, 18, 14, 2)), photoShape(w, 2, 9)});
            }},
        {"photo.on.rectangle.angled",
            [](double w) {
                // The back frame is tilted by 10 degrees about (14, 10) before the cut is made.
                // The cut itself is not turned, so it stays in line with the upright photo in
                // front.
                QTransform t;
                t.translate(14, 10);
                t.rotate(10);
                t.translate(-14, -10);
                return unite(
                    {minus(t.map(outline(rrect(6, 3, 16, 12, 2.5), w)), rrect(1, 8, 18, 14, 2)), photoShape(w, 2, 9)});
            }},
        {"play.fill", [](double) { return playShape(); }},
        {"playpause", [](double) { return playpauseShape(); }},
        {"plus", [](double w) { return plusMark(w); }},
        {"plus.circle.fill", [](double w) { return circledFill(plusMark, w); }},
        {"power", [](double w) { return powerShape(w); }},
        {"questionmark.circle.fill", [](double w) { return circledFill(questionMark, w); }},
        {"quote.bubble",
            [](double w) {
                // The marks get the same offset as in the filled bubble below, so they do not
                // shift between the two forms.
                return unite({outline(bubbleShape(), w), moved(quoteMarks(), 0, -1.5)});
            }},
        {"quote.bubble.fill", [](double) { return minus(bubbleShape(), moved(quoteMarks(), 0, -1.5)); }},
        {"record.circle", [](double w) { return recordCircle(w); }},
        {"rectangle.3.group", [](double w) { return groupRects(w); }},
        {"rectangle.grid.2x2", [](double w) { return gridSquares(2, false, w); }},
        {"rectangle.on.rectangle", [](double w) { return overlappingRects(w); }},
        {"rectangle.on.rectangle.slash", [](double w) { return slashed(overlappingRects(w), w); }},
        {"rectangle.stack", [](double w) { return stackShape(w); }},
        {"selection.pin.in.out", [](double w) { return pinsRect(w); }},
        {"slider.horizontal.3", [](double w) { return slidersShape(w); }},
        {"sparkles", [](double) { return sparklesShape(); }},
        {"speaker.slash", [](double w) { return slashed(speaker(0, false, w), w); }},
        {"speaker.wave.1", [](double w) { return speaker(1, false, w); }},
        {"speaker.wave.2.fill", [](double w) { return speaker(2, true, w); }},
        {"speaker.wave.3", [](double w) { return speaker(3, false, w); }},
        {"square.and.arrow.down", [](double w) { return trayArrowDown(w); }},
        {"square.grid.3x3.topleft.filled", [](double w) { return gridSquares(3, true, w); }},
        {"stop.fill", [](double) { return rrect(5, 5, 14, 14, 2.5); }},
        {"sun.max", [](double w) { return sunShape(w, 7, 10); }},
        {"sun.min", [](double w) { return sunShape(w, 7, 8); }},
        {"switch.2", [](double w) { return switchesShape(w); }},
        {"terminal", [](double w) { return terminalShape(w); }},
        {"text.alignleft", [](double w) { return textLines(w, false); }},
        {"text.bubble.fill",
            [](double w) {
                // The last line is shorter, like the end of a paragraph. The lines are outlined
                // before the cut, since subtracting bare open strokes would remove no area.
                P lines = join({line({7, 8}, {17, 8}), line({7, 11.5}, {17, 11.5}), line({7, 15}, {13, 15})});
                return minus(bubbleShape(), moved(outline(lines, w * 0.9), 0, -1.5));
            }},
        {"text.justify.left", [](double w) { return textLines(w, true); }},
        {"timer", [](double w) { return timerShape(w); }},
        {"trash", [](double w) { return trashShape(w); }},
        {"viewfinder", [](double w) { return corners(w); }},
        {"wand.and.rays",
            [](double w) {
                // The rays spread around (16, 8), near the wand's tip. None is drawn towards the
                // lower left, where the wand itself lies.
                P rays = join({line({16, 2.5}, {16, 5.5}), line({21.5, 8}, {18.5, 8}), line({19.5, 4.5}, {21, 3}),
                    line({12.5, 4.5}, {11, 3}), line({19.5, 11.5}, {21, 13})});
                return unite({wandShape(w), outline(rays, w * 0.8)});
            }},
        {"wand.and.stars",
            [](double w) {
                return unite({wandShape(w), star4({17, 6}, 4.5), star4({8.5, 5}, 2.2), star4({19.5, 15.5}, 2.2)});
            }},
        {"wave.3.right", [](double w) { return wavesRight(w); }},
        {"waveform", [](double w) { return waveformShape(w); }},
        {"waveform.badge.exclamationmark",
            [](double w) {
                // Placed at the lower right over the shorter bars. With r = 5.5 the disc is larger
                // than the default, while the mark keeps the size set in badged().
                return badged(waveformShape(w), w, exclamationMark, {18.5, 17.5}, 5.5);
            }},
        {"waveform.badge.plus",
            [](double w) {
                return badged(waveformShape(w), w, plusMark, {18.5, 17.5}, 5.5);
            }},
        {"waveform.circle.fill", [](double w) { return minus(circleFill(), scaled(waveformShape(w / 0.55), 0.55)); }},
        {"waveform.slash", [](double w) { return slashed(waveformShape(w), w); }},
        {"wifi", [](double w) { return wifiShape(w); }},
        {"wrench.and.screwdriver", [](double w) { return toolShapes(w); }},
        {"xmark", [](double w) { return xmarkMark(w); }},
        {"xmark.circle", [](double w) { return circled(xmarkMark, w); }},
        {"xmark.circle.fill", [](double w) { return circledFill(xmarkMark, w); }},
        {"xmark.octagon",
            [](double w) {
                return unite({outline(octagonShape(), w), scaled(xmarkMark(w / 0.55), 0.55)});
            }},
        {"xmark.rectangle", [](double w) { return framed(xmarkMark, w); }},
    };
    return table;
}

} // namespace pm::symbols::detail
