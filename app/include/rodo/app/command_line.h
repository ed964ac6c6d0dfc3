// The command line of `rodo`: what to do, read before any window exists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rodo/app/registers.h"

namespace rodo::app {

struct Options {
  enum class Mode {
    Window,       // the main window (and --open, --screenshot)
    Help,         // --help
    Version,      // --version
    Print,        // --print CODE --pdf FILE
    PrintRecord,  // --print-record CODE NUMBER --pdf FILE
    Export,       // --export CODE (--xlsx|--ods|--csv) FILE
    Import,       // --import CODE FILE [--yes] [--add-missing] [--add-duplicates]
    Backup,       // --backup FILE [--db FILE]
    Verify,       // --verify: the check of the history's chain
  };
  Mode mode = Mode::Window;
  std::optional<std::string> database;        // --db FILE
  std::optional<std::string> postgres;        // --pg CONNINFO (a libpq description or a service name)
  const RegisterInfo* open = nullptr;         // --open CODE
  std::optional<std::string> screenshot;      // --screenshot FILE.png
  const RegisterInfo* print = nullptr;        // --print CODE
  std::optional<std::string> pdf;             // --pdf FILE.pdf
  const RegisterInfo* printRecord = nullptr;  // --print-record CODE NUMBER: the record's card
  long long record = 0;
  const RegisterInfo* exportOf = nullptr;  // --export CODE
  std::optional<std::string> exportFile;   // the FILE of --xlsx, --ods or --csv
  std::string exportFormat;                // "xlsx", "ods" or "csv": which of them was given
  // The rows of --print and --export: sorted by a column (its field name or
  // header, checked once the register is open), reversed, searched.
  std::optional<std::string> sort;       // --sort FIELD
  bool descending = false;               // --desc
  bool newInstance = false;              // --new-instance: no hand-over to a window already on the database
  std::optional<std::string> find;       // --find TEXT
  const RegisterInfo* import = nullptr;  // --import CODE FILE
  std::optional<std::string> importFile;
  bool yes = false, addMissing = false, addDuplicates = false;  // --yes, --add-missing, --add-duplicates
  std::optional<std::string> backup;     // --backup FILE: the copy to write
};

struct ParseResult {
  Options options;
  std::string error;  // a Polish message for the user; empty when the line is fine
};

// Reads the arguments after the program name. Options take their value as
// the next argument or after "=" (--db=FILE). Anything unknown, a missing
// value, a repeated option, an unknown register or options that do not go
// together (--db with --pg, --sort without --print or --export) give an
// error.
ParseResult parseCommandLine(const std::vector<std::string>& args);

// The text --help prints; `defaultDatabase` is shown as the default of --db.
std::string helpText(const std::string& defaultDatabase);

}  // namespace rodo::app
