// The `rodo` program from its command line to its exit code.
#pragma once

namespace rodo::app {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // database, module, file or window fault
inline constexpr int kExitUsage = 2;    // a bad command line or a register not available
inline constexpr int kExitPartial = 3;  // an import wrote the rows it accepted and refused others

// Runs the program: reads the command line, opens the database, installs the
// host, loads the module and then shows the main window, or writes a
// screenshot or a printout and exits. Messages go to stderr in Polish.
int run(int argc, char** argv);

}  // namespace rodo::app
