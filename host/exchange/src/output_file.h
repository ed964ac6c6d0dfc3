// The exports write through the program's one output file (see
// rodo/data/output_file.h).
#pragma once

#include "rodo/data/output_file.h"

namespace rodo::exchange {

using data::OutputFile;
using data::WriteError;

}  // namespace rodo::exchange
