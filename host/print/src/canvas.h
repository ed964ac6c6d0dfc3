// Where a printout is drawn: a QPainter on a printer or the print preview
// (PainterCanvas), or a PDF file written directly (PdfCanvas). Positions are
// device units from the top-left corner of the printable area.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "glyph_font.h"

namespace rodo::print {

class Canvas {
 public:
  virtual ~Canvas() = default;

  // The printable area of a page, in device units, and their size.
  virtual QSizeF size() const = 0;
  virtual double dotsPerMm() const = 0;

  // Ends the page drawn so far and starts the next one; the first page is
  // started by the canvas itself.
  virtual void newPage() = 0;
  // One line of text in one of the printout's fonts, its baseline starting
  // at `origin`. Text is drawn over the fills and lines of its page.
  virtual void text(GlyphFont& font, QPointF origin, QStringView text) = 0;
  virtual void fill(const QRectF& rect, const QColor& colour) = 0;
  virtual void line(QPointF from, QPointF to, const QColor& colour, double width) = 0;
  // Ends the last page. A fault is an Error.
  virtual void finish() = 0;
};

}  // namespace rodo::print
