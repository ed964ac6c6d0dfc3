// rodo --verify: the check of the history's chain of hashes, without a
// window.
#pragma once

#include "rodo/app/command_line.h"

namespace rodo::app {

// Opens the registers named by --db or --pg (a file only read, never made),
// walks the history and prints in Polish whether it is whole or what is
// wrong where; answers the exit code: 0 whole, 1 not whole or not checked.
int verifyHistory(const Options& options);

}  // namespace rodo::app
