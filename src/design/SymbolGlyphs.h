#pragma once

#include <QPainterPath>
#include <QString>

#include <map>

namespace pm::symbols::detail {

// Builds a glyph in a 24 by 24 box as a filled path; `w` is the stroke width
// in box units (thicker for heavier weights).
using GlyphBuilder = QPainterPath (*)(double w);

const std::map<QString, GlyphBuilder>& drawnGlyphs();
QPainterPath neutralGlyph(double w);

} // namespace pm::symbols::detail
