// The rows --print and --export take from a register: the view that --sort,
// --desc and --find ask of its browser, checked against the browser's
// sortable columns.
#pragma once

#include "rodo/app/command_line.h"
#include "rodo/data/view.h"
#include "rodo/print/print.h"

namespace rodo::app {

// The browser's view (`current`) with the order, direction and words the
// options give. FIELD names a column whose header the window sorts by: its
// field name (any case) or its header (its lines joined by a space, any
// case). An Error with a Polish message listing the sortable columns when it
// names none of them.
data::View chosenView(const print::PrintJob& job, const data::View& current, const Options& options);

}  // namespace rodo::app
