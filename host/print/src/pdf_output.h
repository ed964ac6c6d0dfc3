// The two ways a printout becomes a PDF: the direct writer (PdfCanvas), and
// Qt's PDF writer through QPainter (PainterCanvas on a QPdfWriter), several
// times slower but able to take characters the built-in fonts lack from
// other fonts and to draw any font.
#pragma once

#include <QIODevice>

#include "rodo/print/parameters.h"
#include "rodo/print/print.h"

namespace rodo::print {

enum class PdfWriter { Direct, Qt };

// Writes the printout to a device open for writing. False when the direct
// writer gave up (a character or a font it cannot embed): what it wrote is
// of no use, and the printout is to be written through Qt. A fault is an
// Error.
bool writePdf(QIODevice& out, const PrintJob& job, const PageSettings& settings, PdfWriter writer);

}  // namespace rodo::print
