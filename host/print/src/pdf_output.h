// The two ways a printout becomes a PDF: the direct writer (PdfCanvas), and
// Qt's PDF writer through QPainter (PainterCanvas on a QPdfWriter), several
// times slower but able to take characters the built-in fonts lack from
// other fonts and to draw any font.
#pragma once

#include <QIODevice>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <string>

#include "rodo/print/parameters.h"
#include "rodo/print/print.h"

namespace rodo::print {

enum class PdfWriter { Direct, Qt };

// Writes the printout to a device open for writing. False when the direct
// writer gave up (a character or a font it cannot embed): what it wrote is
// of no use, and the printout is to be written through Qt. A fault is an
// Error.
bool writePdf(QIODevice& out, const PrintJob& job, const PageSettings& settings, PdfWriter writer);

// What writing a printout came to: the whole printout, nothing of use (the
// direct writer gave up: Qt's is to write it), or stopped by the user.
enum class Written { Whole, NeedsQt, Stopped };

// Writes a PDF file through `write`: the direct writer first and, when that
// answers NeedsQt, Qt's. The file is the program's output file
// (rodo/data/output_file.h: 0600, renamed into place only when complete, a
// link in its place replaced), so that a failed or stopped print leaves an
// existing file of that name as it was. False with a Polish `error` (when
// given) on failure.
bool savePdfFile(const std::string& file, std::string* error,
                 const std::function<Written(QIODevice&, PdfWriter)>& write);

// The page layout of a printout of these settings: A4, 10 mm margins.
QPageLayout pageLayout(const PageSettings& settings);

// The maker named in a printout's document information.
inline const QString kCreator = QStringLiteral("Rejestry RODO");

}  // namespace rodo::print
