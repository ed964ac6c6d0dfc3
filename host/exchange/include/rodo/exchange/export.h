// Export of a register as its browser shows it (columns, search, filter,
// order) to a spreadsheet file: XLSX, ODS or CSV. The Qt host and the command
// line code against this header.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rodo/print/print.h"

namespace rodo::exchange {

enum class Format { Xlsx, Ods, Csv };

// The format a file name's extension names (any case); nothing for another.
std::optional<Format> formatOfFile(const std::filesystem::path& file);
// "xlsx", "ods", "csv".
std::string_view extensionOf(Format format);

// Told how far the export is: rows written out of all; answering false
// cancels it. Called at the start and then every few hundred rows.
using RowProgress = std::function<bool(long long done, long long total)>;

struct ExportResult {
  bool ok = false;
  bool cancelled = false;  // the progress answered false
  std::string error;       // a Polish message when neither ok nor cancelled
  long long rows = 0;      // rows written (without the header)
};

// Writes the visible columns of the job (a header row of the column headers,
// their lines joined by a space) and every row of its work area in the
// area's view to `file`. Dates are date cells (CSV: YYYY-MM-DD), logicals
// "Tak"/"Nie", texts whole with their line breaks. The file is written
// beside the target under a temporary name, readable by the user only, and
// renamed into place only when complete: a failure or a cancel leaves no
// partial file and an existing file as it was. Nothing is thrown.
ExportResult exportRows(const rodo::print::PrintJob& job, Format format, const std::filesystem::path& file,
                        const RowProgress& progress = {});

}  // namespace rodo::exchange
