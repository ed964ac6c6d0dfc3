/*
 * Paints rectangles and lines at once, but lets each GlyphFont queue its glyphs until the page
 * ends. Glyphs queued on a page are therefore painted over its fills and lines, whatever the order
 * of the calls. used_ remembers which fonts have to be flushed, and both newPage() and finish()
 * flush before they touch the device.
 */
#include "painter_canvas.h"

#include <algorithm>

#include "rodo/runtime/value.h"

namespace rodo::print {

// 25.4 millimetres make an inch, so 254 dots per inch are 10 per millimetre.
PainterCanvas::PainterCanvas(QPagedPaintDevice& device)
    : PainterCanvas(device, QSizeF(device.width(), device.height()), device.logicalDpiY() / 25.4) {}

PainterCanvas::PainterCanvas(QPaintDevice& device, QSizeF area, double dotsPerMm)
    : device_(device), paged_(dynamic_cast<QPagedPaintDevice*>(&device)), area_(area), dotsPerMm_(dotsPerMm) {
  if (!painter_.begin(&device_)) throw Error("Nie można rozpocząć wydruku");
  if (area_.width() > 0 && device_.width() != area_.width()) {
    // One factor serves both directions, keeping the proportions: an area 2000 units wide on a 500
    // pixel image is scaled by 0.25.
    const double scale = device_.width() / area_.width();
    painter_.scale(scale, scale);
  }
}

QSizeF PainterCanvas::size() const { return area_; }

double PainterCanvas::dotsPerMm() const { return dotsPerMm_; }

void PainterCanvas::flush() {
  // line() may have left another colour in the pen, and glyph runs are drawn with the pen.
  painter_.setPen(Qt::black);
  for (GlyphFont* f : used_) f->flush(painter_);
  used_.clear();
}

void PainterCanvas::newPage() {
  // Glyphs still queued after the page change would land on the next page.
  flush();
  if (!paged_ || !paged_->newPage()) throw Error("Nie można dodać strony wydruku");
}

void PainterCanvas::text(GlyphFont& font, QPointF origin, QStringView text) {
  if (text.isEmpty()) return;
  // The pointer is kept until the next flush, so the font must live at least that long.
  if (std::find(used_.begin(), used_.end(), &font) == used_.end()) used_.push_back(&font);
  painter_.setPen(Qt::black);
  font.draw(painter_, origin, text.toString());
}

void PainterCanvas::fill(const QRectF& rect, const QColor& colour) { painter_.fillRect(rect, colour); }

void PainterCanvas::line(QPointF from, QPointF to, const QColor& colour, double width) {
  painter_.setPen(QPen(colour, width));
  painter_.drawLine(from, to);
}

void PainterCanvas::finish() {
  flush();
  if (!painter_.end()) throw Error("Nie udało się zakończyć wydruku");
}

}  // namespace rodo::print
