// Walks the rows of a work area as its browser shows them, for the printout
// and the export. The column accessors read the current record of the
// current work area, so the area is made current while walking; afterwards
// the area is back on the record it had, and the work area that was current
// before is current again.
#pragma once

#include <QString>
#include <vector>

#include "rodo/data/database.h"
#include "rodo/print/print.h"

namespace rodo::print {

// The text a cell shows: logicals "Tak"/"Nie", dates DD.MM.YYYY, texts as
// stored without trailing blanks.
QString cellText(const rodo::Value& value, const Column& column);

class AreaCursor {
 public:
  AreaCursor(rodo::data::WorkArea& area, const std::vector<Column>& columns);
  ~AreaCursor();
  AreaCursor(const AreaCursor&) = delete;
  AreaCursor& operator=(const AreaCursor&) = delete;

  // The texts of the current record's cells, one per column, as printed.
  void read(std::vector<QString>& cells);
  // The values of the current record's cells, one per column, as the
  // accessors answer them; nil for a hidden column.
  void readValues(std::vector<rodo::Value>& values);

 private:
  rodo::data::WorkArea& area_;
  const std::vector<Column>& columns_;
  long long savedRecord_;
  long long previousArea_ = 0;
  bool selected_ = false;
};

}  // namespace rodo::print
