// Draws the printout of a job page by page with QPainter: the title and the
// date on top, the column headers, the rows in the work area's order, and the
// page number below. Two passes over the rows: the first measures how many
// lines each row takes (so that the page count is known), the second draws.
#pragma once

#include <QPagedPaintDevice>
#include <functional>

#include "rodo/print/parameters.h"
#include "rodo/print/print.h"

namespace rodo::print {

// Told of the work done (rows measured plus rows drawn) out of the total;
// answers false to stop.
using Progress = std::function<bool(long long done, long long total)>;

class TablePrinter {
 public:
  TablePrinter(const PrintJob& job, const PageSettings& settings);

  // Prints on a device that is set up (page size, orientation, margins) and
  // not painted on yet. Answers false when the progress asked to stop. A fault
  // reading the rows or starting the device is an Error.
  bool print(QPagedPaintDevice& device, const Progress& progress = {});

  // Pages of the last print.
  int pageCount() const { return pages_; }

 private:
  const PrintJob& job_;
  PageSettings settings_;
  int pages_ = 0;
};

}  // namespace rodo::print
