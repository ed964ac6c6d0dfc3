#include "painter_canvas.h"

#include <algorithm>

#include "rodo/runtime/value.h"

namespace rodo::print {

PainterCanvas::PainterCanvas(QPagedPaintDevice& device) : device_(device) {
  if (!painter_.begin(&device_)) throw Error("Nie można rozpocząć wydruku");
}

QSizeF PainterCanvas::size() const { return QSizeF(device_.width(), device_.height()); }

double PainterCanvas::dotsPerMm() const { return device_.logicalDpiY() / 25.4; }

void PainterCanvas::flush() {
  painter_.setPen(Qt::black);
  for (GlyphFont* f : used_) f->flush(painter_);
  used_.clear();
}

void PainterCanvas::newPage() {
  flush();
  if (!device_.newPage()) throw Error("Nie można dodać strony wydruku");
}

void PainterCanvas::text(GlyphFont& font, QPointF origin, QStringView text) {
  if (text.isEmpty()) return;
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
