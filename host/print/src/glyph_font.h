// A font at a size in device pixels that measures and draws text from cached
// glyphs: the printout's texts are Latin and Polish, whose width is the sum
// of their characters' advances (kerning is off), so a table of 140,000
// cells needs no text shaping. Texts with characters the font lacks take
// Qt's ordinary path, with its font fallback.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <vector>

class QPainter;

namespace rodo::print {

class GlyphFont {
 public:
  // `font` at `pixelSize` device pixels.
  GlyphFont(const QFont& font, double pixelSize);

  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  double height() const { return ascent_ + descent_; }

  double width(const QString& text) const;
  double width(QChar c) const {
    const Glyph& g = glyph(c.unicode());
    return g.present ? g.advance : fallbackWidth(c);
  }

  // The font file behind the glyphs and the size they are drawn at.
  const QRawFont& rawFont() const { return raw_; }
  double pixelSize() const { return pixelSize_; }
  // The glyph of each character of the text (0 for a character the font
  // lacks); answers whether the font has them all.
  bool glyphIndexes(QStringView text, std::vector<quint32>& out) const;

  // Draws a line of text with its baseline starting at `origin`. The glyphs
  // are collected and drawn by flush() as one glyph run, which costs the PDF
  // writer far less than a run per text. On a recording device (the print
  // preview), and for texts with characters the font lacks, it draws at once
  // through QPainter::drawText.
  void draw(QPainter& painter, QPointF origin, const QString& text);
  // Draws what draw() collected; call before the page ends.
  void flush(QPainter& painter);

 private:
  struct Glyph {
    quint32 index = 0;
    double advance = 0;
    bool known = false;    // looked up already
    bool present = false;  // the font has it
  };
  // Inline: a printout looks up every character of its texts several times.
  const Glyph& glyph(char16_t c) const {
    if (c < kTableSize && table_[c].known) return table_[c];
    return lookUp(c);
  }
  const Glyph& lookUp(char16_t c) const;
  double fallbackWidth(QChar c) const;
  bool simple(const QString& text) const;

  static constexpr char16_t kTableSize = 0x3000;  // characters kept in table_

  QRawFont raw_;
  QFont qfont_;  // for the ordinary path
  QFontMetricsF metrics_;
  double pixelSize_ = 0;
  double ascent_ = 0, descent_ = 0;
  mutable std::vector<Glyph> table_;  // the characters up to U+2FFF
  mutable QHash<char16_t, Glyph> others_;
  QList<quint32> pendingGlyphs_;
  QList<QPointF> pendingPositions_;
};

}  // namespace rodo::print
