// Lays out and draws the printout of a job page by page: the title and the
// date on top, the column headers, the rows in the work area's order, and the
// page number below. Two passes over the rows: the first measures how many
// lines each row takes (so that the page count is known), the second draws.
// A row taller than a page goes on over the next pages, whole.
#pragma once

#include <QtGlobal>
#include <functional>

#include "canvas.h"
#include "rodo/print/parameters.h"
#include "rodo/print/print.h"

namespace rodo::print {

// Told of the work done (rows measured plus rows drawn) out of the total;
// answers false to stop.
using Progress = std::function<bool(long long done, long long total)>;

// Of the requested type size, the least the table is made when its columns
// would not hold the words of their headers otherwise.
inline constexpr double kMinTableScale = 0.6;
// Characters of cells kept from measuring the rows to drawing them, so that
// they need not be read again: 16 MB of text.
inline constexpr qsizetype kKeptCharacters = 8 << 20;

class TablePrinter {
 public:
  // The printout of a job; the cells of rows are kept from the first pass to
  // the second up to `keptCharacters` characters, the rest read again.
  TablePrinter(const PrintJob& job, const PageSettings& settings, qsizetype keptCharacters = kKeptCharacters);

  // Draws every page on the canvas and finishes it. Answers false when the
  // progress asked to stop. A fault reading the rows or drawing is an Error.
  bool print(Canvas& canvas, const Progress& progress = {});

  // Of the last print: its pages, and the share of the requested type size
  // the table was printed in (1 when it was not made smaller).
  int pageCount() const { return pages_; }
  double tableScale() const { return scale_; }

 private:
  const PrintJob& job_;
  PageSettings settings_;
  qsizetype keptCharacters_;
  int pages_ = 0;
  double scale_ = 1;
};

}  // namespace rodo::print
