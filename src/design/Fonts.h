#pragma once

#include <QFont>
#include <QString>

namespace pm {

// The interface's type: a text family (Inter), a rounded family for the
// rounded design (Comfortaa) and a monospaced one (DejaVu Sans Mono), each
// falling back to what the system has when the package is missing.
enum class FontDesign { standard, rounded, monospaced };

namespace fonts {

// Sizes are logical pixels: the interface is laid out in the same unit.
// Needs a QGuiApplication (families are looked up once, on first use).
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::standard);

QString textFamily();
QString roundedFamily();
QString monospacedFamily();

} // namespace fonts
} // namespace pm
