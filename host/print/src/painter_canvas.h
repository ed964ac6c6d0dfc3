// The printout drawn with QPainter on a paged device: a printer, the print
// preview's pages, or Qt's own PDF writer. Texts are collected per font and
// drawn as one glyph run per page (see GlyphFont).
#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <vector>

#include "canvas.h"

namespace rodo::print {

class PainterCanvas final : public Canvas {
 public:
  // Begins painting on a device that is set up (page size, orientation,
  // margins) and not painted on yet; an Error when it cannot.
  explicit PainterCanvas(QPagedPaintDevice& device);

  QSizeF size() const override;
  double dotsPerMm() const override;
  void newPage() override;
  void text(GlyphFont& font, QPointF origin, QStringView text) override;
  void fill(const QRectF& rect, const QColor& colour) override;
  void line(QPointF from, QPointF to, const QColor& colour, double width) override;
  void finish() override;

 private:
  void flush();

  QPagedPaintDevice& device_;
  QPainter painter_;
  std::vector<GlyphFont*> used_;  // fonts with glyphs waiting for the page's end
};

}  // namespace rodo::print
