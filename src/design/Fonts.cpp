/*
 * Chooses an installed family for each type design and builds the fonts from it. font() gets the
 * name from one of the family functions, each of which looks it up on first use and keeps it in a
 * static. Fonts installed while the program runs are therefore not picked up.
 */
#include "design/Fonts.h"

#include "base/Logger.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <initializer_list>

namespace pm::fonts {

namespace {

QString firstInstalled(std::initializer_list<const char*> wanted, QFontDatabase::SystemFont fallback)
{
    const QStringList installed = QFontDatabase::families();
    // The order of the list is the order of preference. Case is ignored in the match, but the name
    // is returned as spelled in the list.
    for (const char* family : wanted) {
        QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive))
            return name;
    }
    QString chosen = QFontDatabase::systemFont(fallback).family();
    Logger(QStringLiteral("parlomatic.design"), QStringLiteral("fonts"))
        .notice(QStringLiteral("none of the wanted font families is installed, using %1"), {pub(chosen)});
    return chosen;
}

// font() needs this for sizes that are not whole pixels: at 96 dpi, 12.5 px become 12.5 * 72 / 96
// = 9.375 pt.
double logicalDpi()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

} // namespace

QString textFamily()
{
    // Since the static is set once, the notice about missing families is logged at most once for
    // this list.
    static const QString family = firstInstalled({"Inter", "Cantarell", "DejaVu Sans"}, QFontDatabase::GeneralFont);
    return family;
}

QString roundedFamily()
{
    // Comfortaa is the rounded face Debian packages; a rounded design that is
    // missing falls back to the text face rather than to something unrelated.
    static const QString family = [] {
        // Does not use firstInstalled(), whose last resort is a system font and not the text
        // family.
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Comfortaa", "Nunito", "Varela Round"}) {
            if (installed.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        }
        return textFamily();
    }();
    return family;
}

QString monospacedFamily()
{
    static const QString family = firstInstalled({"DejaVu Sans Mono", "Liberation Mono"}, QFontDatabase::FixedFont);
    return family;
}

QFont font(double pixelSize, QFont::Weight weight, FontDesign design)
{
    QFont f;
    switch (design) {
    case FontDesign::standard:
        f.setFamily(textFamily());
        break;
    case FontDesign::rounded:
        f.setFamily(roundedFamily());
        break;
    case FontDesign::monospaced:
        f.setFamily(monospacedFamily());
        // The hint and the fixed pitch steer Qt to another monospaced face if the family cannot be
        // matched.
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
        break;
    }
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    // Without hinting, glyph shapes are not snapped to the pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    // QFont takes whole pixels only; a half-pixel size goes through points.
    if (std::abs(pixelSize - std::round(pixelSize)) < 1e-9)
        f.setPixelSize(int(std::round(pixelSize)));
    else
        f.setPointSizeF(pixelSize * 72.0 / logicalDpi());
    return f;
}

} // namespace pm::fonts
