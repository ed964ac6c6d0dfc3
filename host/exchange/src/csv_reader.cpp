// CSV as RFC 4180 has it (fields in double quotes may hold separators, line
// breaks and doubled quotes), in UTF-8, with the separator a Polish
// spreadsheet writes (';') or ',' or a tab, whichever the first line has most
// of. Read in pieces, never whole. The apostrophe the export puts in front of
// a text a spreadsheet would take for a formula or a value is taken off.
#include <fstream>

#include "csv_text.h"
#include "rodo/data/text_check.h"
#include "rodo/exchange/sheet.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "sheet_bounds.h"

namespace rodo::exchange {
namespace {

constexpr std::size_t kPiece = 256 * 1024;
// A field longer than this is no register value: the file is refused.
constexpr std::size_t kFieldLimit = detail::kCellTextLimit;

// The separator the first line uses most, outside quotes; ';' on a tie.
char separatorOf(std::string_view head) {
  std::size_t semicolons = 0, commas = 0, tabs = 0;
  bool quoted = false;
  // Doubled quotes toggle twice and so change nothing. For the line "a,b";c;d the comma is inside
  // quotes, the count is two semicolons to none, and ';' is chosen.
  for (const char c : head) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    semicolons += c == ';';
    commas += c == ',';
    tabs += c == '\t';
  }
  if (tabs > semicolons && tabs > commas) return '\t';
  if (commas > semicolons) return ',';
  return ';';
}

}  // namespace

void readCsv(const std::filesystem::path& file, const RowSink& sink, const Progress& progress) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Error("Nie można odczytać pliku " + quote(file.string()) + ".");
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const double total = ec || size == 0 ? 1.0 : static_cast<double>(size);

  std::string buffer(kPiece, '\0');
  const auto fill = [&]() -> std::size_t {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return static_cast<std::size_t>(in.gcount());
  };
  std::size_t length = fill(), at = 0;
  double done = static_cast<double>(length);
  if (length >= 3 && buffer.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  const char separator = separatorOf(std::string_view(buffer).substr(at, length - at));

  detail::SheetBudget budget(file);
  long long record = 1;
  std::vector<Cell> cells;
  std::string field;
  bool quoted = false, quoteSeen = false, fieldStarted = false;
  const auto endField = [&] {
    if (!data::validUtf8(field))
      throw Error("Plik " + quote(file.string()) + " nie jest zapisany w kodowaniu UTF-8 (wiersz " +
                  std::to_string(record) + "). Zapisz go jako „CSV UTF-8” i wczytaj ponownie.");
    if (!field.empty() && field.front() == detail::kTextMark &&
        detail::needsTextMark(std::string_view(field).substr(1)))
      field.erase(0, 1);
    // Fields past the last column a sheet has are not kept.
    if (cells.size() < kMaxColumns) {
      budget.text(field.size());
      Cell c;
      if (!field.empty()) c = {Cell::Kind::Text, std::move(field)};
      cells.push_back(std::move(c));
    }
    field.clear();
    fieldStarted = quoteSeen = false;
  };
  const auto endRecord = [&] {
    endField();
    bool any = false;
    for (const Cell& c : cells) any = any || c.kind != Cell::Kind::Empty;
    if (any) {
      if (record > kMaxRows)
        throw Error("Plik " + quote(file.string()) + " ma więcej niż " + std::to_string(kMaxRows) + " wierszy.");
      budget.cells(cells.size());
      sink(record, cells);
    }
    ++record;
    cells.clear();
  };

  char previous = '\0';
  for (;;) {
    if (at == length) {
      if (progress && !progress(std::min(1.0, done / total))) throw Cancelled();
      length = fill();
      at = 0;
      done += static_cast<double>(length);
      if (length == 0) break;
    }
    const char c = buffer[at++];
    if (quoted) {
      if (c == '"') {
        quoted = false;
        quoteSeen = true;
      } else {
        field += c;
      }
    } else if (c == '"' && (!fieldStarted || quoteSeen)) {
      if (quoteSeen) field += '"';  // a doubled quote inside quotes
      quoted = true;
      quoteSeen = false;
      fieldStarted = true;
    } else if (c == separator) {
      endField();
    } else if (c == '\n') {
      if (previous != '\r') endRecord();
    } else if (c == '\r') {
      endRecord();
    } else {
      field += c;
      fieldStarted = true;
      quoteSeen = false;
    }
    if (field.size() > kFieldLimit)
      throw Error("Plik " + quote(file.string()) + ": pole w wierszu " + std::to_string(record) + " jest dłuższe niż " +
                  std::to_string(kFieldLimit >> 20) + " MB.");
    previous = c;
  }
  if (quoted)
    throw Error("Plik " + quote(file.string()) + ": cudzysłów otwarty w wierszu " + std::to_string(record) +
                " nie został zamknięty.");
  if (fieldStarted || !field.empty() || !cells.empty()) endRecord();
}

}  // namespace rodo::exchange
