// Lays out and draws the printout of one record (a RecordJob): the title
// and the date on top with the heading lines under them, then each field's
// label in bold over its whole value, wrapped between words; a value that
// does not fit on its page goes on over the next. "Strona N z M" below.
#pragma once

#include "canvas.h"
#include "rodo/print/print.h"

namespace rodo::print {

// Draws every page and finishes the canvas; answers the number of pages.
int printRecord(const RecordJob& job, Canvas& canvas);

}  // namespace rodo::print
