// Lays out and draws the printout of a job page by page: the title and the
// date on top, the column headers, the rows in the work area's order, and the
// page number below. The pages are counted first, by measuring how many lines
// each row takes; only where each page starts is kept, so that any page can
// then be drawn on its own (the preview draws those in sight) and a printout
// of a million rows is drawn page after page in memory that does not grow
// with them. A row taller than a page goes on over the next pages, whole.
#pragma once

#include <QSizeF>
#include <QtGlobal>
#include <functional>
#include <memory>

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
// Cells kept from measuring the rows to drawing them, so that they need not
// be read again, counted in characters with what each cell costs beside its
// text: some 16 MB.
inline constexpr qsizetype kKeptCharacters = 8 << 20;

class TablePrinter {
 public:
  // The printout of a job; the cells of the first rows are kept from counting
  // to drawing up to `keptCharacters`, the rest read again.
  TablePrinter(const PrintJob& job, const PageSettings& settings, qsizetype keptCharacters = kKeptCharacters);
  ~TablePrinter();
  TablePrinter(const TablePrinter&) = delete;
  TablePrinter& operator=(const TablePrinter&) = delete;

  // Starts over for pages whose printable area is `area` device units of
  // `dotsPerMm`: column widths, header lines, and the records in the area's
  // order. A fault reading them is an Error.
  void begin(QSizeF area, double dotsPerMm);
  // Counts on: measures at most `rows` more rows. Answers true once every
  // page is known.
  bool paginate(long long rows);
  bool paginated() const;
  // Pages whose rows are all known: every page once paginated.
  int pageCount() const;
  long long rowCount() const;
  long long rowsMeasured() const;

  // Draws page `page` (from 0, below pageCount()) on the canvas's current
  // page. Until every page is counted its number is printed without the
  // page count.
  void drawPage(Canvas& canvas, int page);

  // Counts and draws every page on the canvas and finishes it. Answers false
  // when the progress asked to stop. A fault reading the rows or drawing is
  // an Error.
  bool print(Canvas& canvas, const Progress& progress = {});

  // The share of the requested type size the table is printed in (1 when it
  // was not made smaller).
  double tableScale() const { return scale_; }

 private:
  struct State;
  int measure(std::size_t row);
  // The cells of a row; false when its record is gone.
  bool load(std::size_t row);

  const PrintJob& job_;
  PageSettings settings_;
  qsizetype keptCharacters_;
  double scale_ = 1;
  std::unique_ptr<State> s_;
};

}  // namespace rodo::print
