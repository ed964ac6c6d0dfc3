// A sheet read from a spreadsheet or a CSV file: its rows, each a list of
// cells, handed over one at a time so that a big file is never held whole.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rodo::exchange {

struct Cell {
  enum class Kind { Empty, Text, Number, Date, Logical };
  Kind kind = Kind::Empty;
  // Text: the text (paragraphs joined by "\n"); Number: the number as the
  // file writes it ("12.5"); Date: "YYYY-MM-DD"; Logical: "1" or "0".
  std::string text;
};

// A row that has at least one cell that is not empty, with its row number
// as the spreadsheet shows it (from 1; for CSV the record's number). Cells
// past the last one written may be missing.
using RowSink = std::function<void(long long row, std::vector<Cell>& cells)>;
// Told how far the reading has come (0 to 1); answers false to stop it.
using Progress = std::function<bool(double done)>;

// Thrown when the progress answered false.
struct Cancelled : std::runtime_error {
  Cancelled() : std::runtime_error("Przerwano.") {}
};

// Reads the first sheet of an XLSX or ODS file, or a CSV file (UTF-8 with or
// without a byte-order mark; separator ';', ',' or tab, found in the first
// line), chosen by the name's extension and else by the content. Rows whose
// cells are all empty are left out. A file that cannot be read, is of
// another kind, is damaged, unpacks to more than the reader takes, or holds
// text that is not UTF-8 is a Polish rodo::Error.
void readSheet(const std::filesystem::path& file, const RowSink& sink, const Progress& progress = {});

// The readers, for a file known to be of that kind.
void readXlsx(const std::filesystem::path& file, const RowSink& sink, const Progress& progress = {});
void readOds(const std::filesystem::path& file, const RowSink& sink, const Progress& progress = {});
void readCsv(const std::filesystem::path& file, const RowSink& sink, const Progress& progress = {});

// The most columns and rows a sheet may have (as the spreadsheets allow):
// cells further right are not read, more rows are an Error.
inline constexpr std::size_t kMaxColumns = 16384;
inline constexpr long long kMaxRows = 1048576;

}  // namespace rodo::exchange
