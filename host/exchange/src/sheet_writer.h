// What the export hands each file format: a header row of titles, then rows
// of cells (texts in UTF-8, dates, empty cells), then the end of the file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "output_file.h"
#include "rodo/runtime/value.h"

namespace rodo::exchange {

// Named apart from the reader's Cell (sheet.h): both live in this library.
struct ExportCell {
  enum class Kind { Empty, Text, Date };
  Kind kind = Kind::Empty;
  std::string text;  // Kind::Text, UTF-8, line breaks as stored
  rodo::Date date;   // Kind::Date, never empty
};

class SheetWriter {
 public:
  virtual ~SheetWriter() = default;
  // The most UTF-16 units a text cell holds; 0 when there is no limit.
  virtual std::size_t cellLimit() const { return 0; }
  // The column titles and widths (in characters, as the browser has them).
  virtual void header(const std::vector<std::string>& titles, const std::vector<int>& widths) = 0;
  virtual void row(const std::vector<ExportCell>& cells) = 0;
  // Completes the file's content (not yet renamed into place).
  virtual void finish() = 0;
};

// Each writes to the output's temporary file; a WriteError on failure.
std::unique_ptr<SheetWriter> csvWriter(OutputFile& out);
std::unique_ptr<SheetWriter> odsWriter(OutputFile& out, const std::string& sheetName);
std::unique_ptr<SheetWriter> xlsxWriter(OutputFile& out, const std::string& sheetName);

}  // namespace rodo::exchange
