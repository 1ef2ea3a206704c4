/*
 * Works out which icon stands for an application and paints it centred in the widget, or a symbol
 * when there is none. An entry ID is resolved to a file path, the path to its Icon key and the key
 * to a QIcon, which the widget keeps. Each paint then asks currentIcon() for the choice, so the
 * setters only store a value and schedule a repaint.
 */
#include "design/AppIconImage.h"

#include "design/Symbols.h"
#include "design/Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QStandardPaths>
#include <QTextStream>

namespace pm {

namespace {

// The Icon key of the [Desktop Entry] group; other groups (actions) are skipped.
QString iconKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // The prefix is only a quick filter. The exact comparison drops keys such as "Icon[de]",
        // while "Icon = foo" still yields "foo".
        if (inEntry && line.startsWith(QStringLiteral("Icon"))) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).trimmed() == QStringLiteral("Icon"))
                return line.mid(eq + 1).trimmed();
        }
    }
    return {};
}

} // namespace

AppIconImage::AppIconImage(const QString& fallbackSymbol, QWidget* parent)
    : QWidget(parent)
    , m_fallbackSymbol(fallbackSymbol)
    , m_fallbackColor(PMTheme::textSecondary)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppIconImage::setDesktopEntry(const QString& desktopId)
{
    // The lookup reads files, so it runs here once and not on each paint. An entry installed later
    // shows only after another call.
    m_desktopId = desktopId;
    m_entryIcon = iconForDesktopEntry(desktopId);
    update();
}

void AppIconImage::setIcon(const QIcon& icon)
{
    m_explicit = icon;
    update();
}

void AppIconImage::setFallbackColor(const QColor& color)
{
    m_fallbackColor = color;
    update();
}

QString AppIconImage::desktopEntryPath(const QString& desktopId)
{
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')))
        return {};
    const QString file = desktopId.endsWith(QStringLiteral(".desktop")) ? desktopId : desktopId + ".desktop";
    // The folders come in order of priority with the user's own first, so a user's entry hides a
    // system one of the same name.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QString direct = QDir(dir).filePath(file);
        if (QFileInfo::exists(direct))
            return direct;
        // "vendor-app.desktop" may live as vendor/app.desktop.
        QString nested = file;
        nested.replace(QLatin1Char('-'), QLatin1Char('/'));
        if (QFileInfo::exists(QDir(dir).filePath(nested)))
            return QDir(dir).filePath(nested);
    }
    return {};
}

QIcon AppIconImage::iconForDesktopEntry(const QString& desktopId)
{
    const QString path = desktopEntryPath(desktopId);
    if (path.isEmpty())
        return {};
    return iconForKey(iconKey(path));
}

QIcon AppIconImage::iconForKey(const QString& icon)
{
    if (icon.isEmpty())
        return {};
    // A path to a missing file gives a null icon, which leads the widget to its fallback symbol.
    if (QFileInfo(icon).isAbsolute())
        return QFileInfo::exists(icon) ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}

QIcon AppIconImage::currentIcon() const
{
    if (!m_explicit.isNull())
        return m_explicit;
    // The ID is tested, not the icon: an entry that could not be resolved shows the fallback
    // symbol and not this application's own icon.
    if (!m_desktopId.isEmpty())
        return m_entryIcon;
    return QGuiApplication::windowIcon();
}

bool AppIconImage::showsFallback() const
{
    const QIcon icon = currentIcon();
    // An icon may list no sizes and still be able to draw, so a trial pixmap decides.
    return icon.isNull() || (icon.availableSizes().isEmpty() && icon.pixmap(QSize(16, 16)).isNull());
}

void AppIconImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(rect());
    const double side = std::min(frame.width(), frame.height());
    // The largest centred square: a frame of 100 by 64 gives a side of 64 starting at x = 18.
    const QRectF square(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    if (showsFallback()) {
        // The symbol fills the frame like the icon would.
        symbols::paint(p, m_fallbackSymbol, square, side / symbols::boxSide(1.0), QFont::Normal, m_fallbackColor);
        return;
    }
    const double dpr = devicePixelRatioF();
    const QPixmap pm = currentIcon().pixmap(QSize(int(side), int(side)), dpr);
    // Back from device to logical pixels, the unit the painter works in.
    QSizeF size = QSizeF(pm.size()) / pm.devicePixelRatio();
    // This also enlarges, as QIcon may return less than was asked for: 48 by 24 in a square of 64
    // becomes 64 by 32.
    size.scale(square.size(), Qt::KeepAspectRatio);
    const QRectF target(
        square.center().x() - size.width() / 2, square.center().y() - size.height() / 2, size.width(), size.height());
    p.drawPixmap(target, pm, QRectF(pm.rect()));
}

} // namespace pm
