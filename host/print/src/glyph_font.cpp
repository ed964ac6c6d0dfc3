/*
 * Measures and draws text one UTF-16 unit at a time, from glyphs looked up in the raw font on
 * first use. While each character has a glyph, widths are plain sums and draw() only queues
 * glyphs, which flush() paints in one run. Otherwise the whole text goes through QFont and
 * QFontMetricsF. Drawing and measuring choose their path by the same test, so they agree on which
 * texts are special.
 */
#include "glyph_font.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>

namespace rodo::print {
namespace {

// QFont takes whole pixel sizes above 0 only, so 12.4 becomes 12 and 0.3 becomes 1; the raw font
// keeps the exact size.
QFont sized(QFont font, double pixelSize) {
  font.setPixelSize(std::max(1, qRound(pixelSize)));
  return font;
}

}  // namespace

GlyphFont::GlyphFont(const QFont& font, double pixelSize)
    : raw_(QRawFont::fromFont(font)),
      qfont_(sized(font, pixelSize)),
      metrics_(qfont_),
      pixelSize_(pixelSize),
      table_(kTableSize) {
  raw_.setPixelSize(pixelSize);
  if (raw_.isValid()) {
    ascent_ = raw_.ascent();
    descent_ = raw_.descent();
  } else {
    ascent_ = metrics_.ascent();
    descent_ = metrics_.descent();
  }
}

// Failures are cached too, since known is set before the checks. A reference into others_ may go
// stale when another character is added, so use it before the next lookup.
const GlyphFont::Glyph& GlyphFont::lookUp(char16_t c) const {
  Glyph& g = c < kTableSize ? table_[c] : others_[c];
  if (g.known) return g;
  g.known = true;
  // Half of a surrogate pair has no glyph of its own; leaving it absent sends the text down the
  // ordinary path.
  if (!raw_.isValid() || QChar::isSurrogate(c)) return g;
  // A tab prints as a space.
  const QList<quint32> indexes = raw_.glyphIndexesForString(QString(QChar(c == u'\t' ? u' ' : c)));
  if (indexes.size() != 1 || indexes[0] == 0) return g;
  const QList<QPointF> advances = raw_.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
  g.index = indexes[0];
  g.advance = advances.isEmpty() ? 0 : advances[0].x();
  g.present = true;
  return g;
}

bool GlyphFont::simple(const QString& text) const {
  for (QChar c : text)
    if (!glyph(c.unicode()).present) return false;
  return true;
}

bool GlyphFont::glyphIndexes(QStringView text, std::vector<quint32>& out) const {
  out.clear();
  out.reserve(static_cast<std::size_t>(text.size()));
  bool all = true;
  for (QChar c : text) {
    const Glyph& g = glyph(c.unicode());
    // The loop goes on after a missing character, so out has one entry per character, which
    // PdfCanvas::text() relies on when it indexes it.
    all = all && g.present;
    out.push_back(g.present ? g.index : 0);
  }
  return all;
}

double GlyphFont::fallbackWidth(QChar c) const { return metrics_.horizontalAdvance(c); }

double GlyphFont::width(const QString& text) const {
  double w = 0;
  for (QChar c : text) {
    const Glyph& g = glyph(c.unicode());
    // The sum so far is dropped, because Qt must measure the text as a whole, as it will draw it.
    if (!g.present) return metrics_.horizontalAdvance(text);
    w += g.advance;
  }
  return w;
}

void GlyphFont::draw(QPainter& painter, QPointF origin, const QString& text) {
  if (text.isEmpty()) return;
  const QPaintEngine* engine = painter.paintEngine();
  if (!simple(text) || (engine && engine->type() == QPaintEngine::Picture)) {
    painter.setFont(qfont_);
    painter.drawText(origin, text);
    return;
  }
  double x = origin.x();
  for (QChar c : text) {
    const Glyph& g = glyph(c.unicode());
    pendingGlyphs_.append(g.index);
    // Only the drawn position is rounded, while x keeps its fraction, so errors do not add up:
    // advances of 5.4 draw at 0, 5, 11 and 16.
    pendingPositions_.append(QPointF(std::round(x), std::round(origin.y())));
    x += g.advance;
  }
}

void GlyphFont::flush(QPainter& painter) {
  if (pendingGlyphs_.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(pendingGlyphs_);
  run.setPositions(pendingPositions_);
  // The positions are already absolute, so the run's own origin is zero. The colour is the
  // painter's current pen.
  painter.drawGlyphRun(QPointF(0, 0), run);
  pendingGlyphs_.clear();
  pendingPositions_.clear();
}

}  // namespace rodo::print
