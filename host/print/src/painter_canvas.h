// The printout drawn with QPainter: on a printer, Qt's own PDF writer, or an
// image of one page (the preview's). Texts are collected per font and drawn
// as one glyph run per page (see GlyphFont).
#pragma once

#include <QPagedPaintDevice>
#include <QPainter>
#include <vector>

#include "canvas.h"

namespace rodo::print {

class PainterCanvas final : public Canvas {
 public:
  // Begins painting on a device that is set up (page size, orientation,
  // margins) and not painted on yet, in its own units; an Error when it
  // cannot.
  explicit PainterCanvas(QPagedPaintDevice& device);
  // Begins painting on a device in other units: a printable area of `area`
  // units of `dotsPerMm` is scaled to the device's width. A device that is
  // not paged holds one page.
  PainterCanvas(QPaintDevice& device, QSizeF area, double dotsPerMm);

  QSizeF size() const override;
  double dotsPerMm() const override;
  void newPage() override;
  void text(GlyphFont& font, QPointF origin, QStringView text) override;
  void fill(const QRectF& rect, const QColor& colour) override;
  void line(QPointF from, QPointF to, const QColor& colour, double width) override;
  void finish() override;

 private:
  void flush();

  QPaintDevice& device_;
  QPagedPaintDevice* paged_;
  QSizeF area_;
  double dotsPerMm_;
  QPainter painter_;
  std::vector<GlyphFont*> used_;  // fonts with glyphs waiting for the page's end
};

}  // namespace rodo::print
