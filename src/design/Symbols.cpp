/*
 * Turns a symbol name into pixels. paint centres a square box in the frame, then takes one of two
 * routes: a name with a glyph builder is filled as a vector path, while a name found only among
 * the SVG resources is rendered to an image and tinted. Unknown names follow the path route with
 * the neutral glyph. Both routes draw on one shared Registry, which caches paths and SVG
 * renderers; pixmap and icon go through paint.
 */
#include "design/Symbols.h"

#include "base/Logger.h"
#include "design/SymbolGlyphs.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <memory>
#include <mutex>

// Resources of a static library are registered by hand.
static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace pm::symbols {

namespace {

const QString kResourcePrefix = QStringLiteral(":/pm/symbols/");

// Stroke width in box units for a text weight, so a bold symbol beside bold
// text looks as heavy as the text.
double strokeWidth(QFont::Weight weight)
{
    // The tests are ranges, so in-between weights work too. Medium is not below Medium, so it
    // falls through to 1.95.
    const int wt = int(weight);
    if (wt <= QFont::Light)
        return 1.45;
    if (wt < QFont::Medium)
        return 1.7;
    if (wt < QFont::DemiBold)
        return 1.95;
    if (wt < QFont::Bold)
        return 2.2;
    return 2.5;
}

class Registry {
public:
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }

    bool isDrawn(const QString& name) const { return detail::drawnGlyphs().count(name) > 0; }
    bool isShipped(const QString& name) const { return m_shipped.contains(name); }

    QStringList names() const
    {
        // A name both drawn and shipped is listed once. The sort is needed because a QSet has no
        // fixed order.
        QStringList out;
        for (const auto& [name, builder] : detail::drawnGlyphs())
            out << name;
        for (const QString& name : m_shipped)
            if (!out.contains(name))
                out << name;
        out.sort();
        return out;
    }

    QPainterPath path(const QString& name, QFont::Weight weight)
    {
        const double w = strokeWidth(weight);
        // Keyed by stroke width, so weights that share a width share an entry: Bold and Black both
        // end in "@2.5".
        const QString key = name + QLatin1Char('@') + QString::number(w);
        std::lock_guard lock(m_mutex);
        if (auto it = m_paths.constFind(key); it != m_paths.constEnd())
            return *it;
        const auto& glyphs = detail::drawnGlyphs();
        auto builder = glyphs.find(name);
        QPainterPath p = builder != glyphs.end() ? builder->second(w) : detail::neutralGlyph(w);
        m_paths.insert(key, p);
        return p;
    }

    QSvgRenderer* svg(const QString& name)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_svgs.find(name);
        // Entries are never removed, so the returned pointer stays valid after the lock is
        // released. The map keeps ownership.
        if (it == m_svgs.end())
            it = m_svgs.emplace(name, std::make_unique<QSvgRenderer>(kResourcePrefix + name + QStringLiteral(".svg")))
                     .first;
        return it->second.get();
    }

    void warnUnknown(const QString& name)
    {
        {
            // Check and insert share one lock, so one caller alone logs a given name; the lock
            // ends before the logger runs.
            std::lock_guard lock(m_mutex);
            if (m_warned.contains(name))
                return;
            m_warned.insert(name);
        }
        Logger(QStringLiteral("parlomatic.design"), QStringLiteral("symbols"))
            .error(QStringLiteral("unknown symbol %1, drawing the neutral glyph"), {pub(name)});
    }

private:
    Registry()
    {
        // Must precede the listing, which finds nothing under the prefix until the resources are
        // registered.
        initSymbolResources();
        for (const QString& file : QDir(kResourcePrefix).entryList({QStringLiteral("*.svg")}, QDir::Files))
            m_shipped.insert(file.chopped(4));
    }

    // Guards the two caches and m_warned. m_shipped is filled in the constructor and only read
    // afterwards, so its readers take no lock.
    std::mutex m_mutex;
    QSet<QString> m_shipped;
    QHash<QString, QPainterPath> m_paths;
    std::map<QString, std::unique_ptr<QSvgRenderer>> m_svgs;
    QSet<QString> m_warned;
};

QRectF boxIn(const QRectF& frame, double pointSize)
{
    // A 30 by 30 frame at the origin and 20 points give a side of 23 and a left edge of 3.5. A
    // smaller frame is overhung equally on both sides.
    const double side = boxSide(pointSize);
    return QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
}

} // namespace

bool contains(const QString& name)
{
    Registry& r = Registry::instance();
    return r.isDrawn(name) || r.isShipped(name);
}

QStringList names() { return Registry::instance().names(); }

// A symbol of a font size is about as tall as the font's line; its 24-unit
// box leaves two units of margin, so the visible glyph is close to the size.
double boxSide(double pointSize) { return pointSize * 1.15; }

QPainterPath path(const QString& name, QFont::Weight weight) { return Registry::instance().path(name, weight); }

void paint(QPainter& painter, const QString& name, const QRectF& frame, double pointSize, QFont::Weight weight,
    const QBrush& brush)
{
    Registry& registry = Registry::instance();
    const QRectF box = boxIn(frame, pointSize);
    // A drawn glyph wins over an SVG of the same name.
    if (registry.isShipped(name) && !registry.isDrawn(name)) {
        const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Sized in device pixels to stay sharp: a side of 23 at ratio 2 needs 46. The 1 by 1
        // minimum avoids a null image, which cannot be painted on.
        QImage image((box.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            registry.svg(name)->render(&p, QRectF(QPointF(), box.size()));
            // Tint: keep the glyph's coverage, take the caller's colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // The brush is in the caller's coordinates, so the box is shifted onto the image
            // origin and a gradient still lines up.
            p.translate(-box.topLeft());
            p.fillRect(box, brush);
        }
        painter.drawImage(box.topLeft(), image);
        return;
    }
    if (!registry.isDrawn(name))
        registry.warnUnknown(name);
    const QPainterPath glyph = registry.path(name, weight);
    // Points are scaled first, then moved: with side 23 and left edge 3.5, x = 12 becomes 11.5,
    // then 15.
    QTransform t;
    t.translate(box.left(), box.top());
    t.scale(box.width() / 24.0, box.height() / 24.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is mapped instead of the painter, which leaves a gradient brush unscaled.
    painter.fillPath(t.map(glyph), brush);
    painter.restore();
}

QPixmap pixmap(const QString& name, double pointSize, QFont::Weight weight, const QColor& color, double dpr)
{
    const double side = boxSide(pointSize);
    QPixmap pm(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, name, QRectF(0, 0, side, side), pointSize, weight, color);
    return pm;
}

QIcon icon(const QString& name, double pointSize, QFont::Weight weight, const QColor& color)
{
    QIcon out;
    out.addPixmap(pixmap(name, pointSize, weight, color, 1.0));
    out.addPixmap(pixmap(name, pointSize, weight, color, 2.0));
    return out;
}

} // namespace pm::symbols
