// A TrueType font read from its tables, and the font program cut down to the
// glyphs a printout uses, for embedding in a PDF. Glyph numbers stay as they
// are (the PDF's character codes are glyph numbers); the glyphs not used are
// left empty, so a printout of a few letters embeds a few kilobytes.
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <optional>
#include <set>

namespace rodo::print {

class TrueTypeFont {
 public:
  // The font's tables; nothing when the font is no TrueType outline font or
  // a table it needs is missing or malformed.
  static std::optional<TrueTypeFont> of(const QRawFont& font);

  int unitsPerEm() const { return unitsPerEm_; }
  // The bounding box of all glyphs, the ascent and the descent (negative),
  // in font units.
  int xMin() const { return xMin_; }
  int yMin() const { return yMin_; }
  int xMax() const { return xMax_; }
  int yMax() const { return yMax_; }
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }
  // The advance width of a glyph in font units.
  int advance(quint32 glyph) const;

  // The font program with only these glyphs (and those their composite
  // glyphs are made of, and glyph 0) left in it.
  QByteArray subset(const std::set<quint32>& glyphs) const;

 private:
  TrueTypeFont() = default;
  // The byte range of a glyph in 'glyf'; empty for a glyph without outline.
  std::pair<quint32, quint32> glyphRange(quint32 glyph) const;

  QByteArray head_, hhea_, maxp_, loca_, glyf_, hmtx_, cvt_, fpgm_, prep_;
  int numGlyphs_ = 0;
  int numberOfHMetrics_ = 0;
  bool longOffsets_ = false;
  int unitsPerEm_ = 1000;
  int xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
  int ascent_ = 0, descent_ = 0;
};

}  // namespace rodo::print
