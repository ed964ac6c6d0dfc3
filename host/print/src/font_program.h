// A font's program as a PDF embeds it: the metrics its font dictionaries
// give, and the program cut down by HarfBuzz's subsetter to the glyphs a
// printout uses. Glyph numbers stay as they are (the PDF's character codes
// are glyph numbers), so a printout of a few letters embeds a few kilobytes.
// TrueType outlines (.ttf) and CFF outlines (most .otf files) are embedded;
// a font with neither (Type 1, bitmap, variable CFF2) or whose CFF is
// CID-keyed (its character codes would not be glyph numbers) has no program
// here, and the printout goes through Qt.
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <memory>
#include <optional>
#include <set>

struct hb_face_t;
struct hb_font_t;

namespace rodo::print {

class FontProgram {
 public:
  enum class Outlines { TrueType, Cff };

  static std::optional<FontProgram> of(const QRawFont& font);

  Outlines outlines() const { return outlines_; }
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

  // An OpenType font file with only these glyphs (and those they are made
  // of, and glyph 0) left in it; empty when the subsetter fails.
  QByteArray subset(const std::set<quint32>& glyphs) const;

 private:
  FontProgram() = default;

  struct FaceDeleter {
    void operator()(hb_face_t* face) const;
  };
  struct FontDeleter {
    void operator()(hb_font_t* font) const;
  };
  std::unique_ptr<hb_face_t, FaceDeleter> face_;
  std::unique_ptr<hb_font_t, FontDeleter> font_;
  Outlines outlines_ = Outlines::TrueType;
  int unitsPerEm_ = 1000;
  int xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
  int ascent_ = 0, descent_ = 0;
};

}  // namespace rodo::print
