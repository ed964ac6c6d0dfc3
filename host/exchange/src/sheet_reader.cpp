// The reader a file takes: by its extension, else by its first bytes.
#include <fstream>

#include "rodo/exchange/sheet.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "zip_entry.h"

namespace rodo::exchange {

// A known extension decides alone, without a look at the content; other names are told apart by
// what the file holds.
void readSheet(const std::filesystem::path& file, const RowSink& sink, const Progress& progress) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = lowerAscii(c);
  if (extension == ".xlsx" || extension == ".xlsm") return readXlsx(file, sink, progress);
  if (extension == ".ods") return readOds(file, sink, progress);
  if (extension == ".csv" || extension == ".txt") return readCsv(file, sink, progress);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Error("Nie można odczytać pliku " + quote(file.string()) + ".");
  // Zeroed, so a file shorter than four bytes does not match the ZIP signature and is read as CSV.
  char head[4] = {};
  in.read(head, sizeof head);
  if (std::string_view(head, 4) != std::string_view("PK\3\4", 4)) return readCsv(file, sink, progress);
  // XLSX and ODS are both ZIP archives, so the main part inside tells which one it is.
  const detail::ZipFile zip(file);
  if (zip.has("xl/workbook.xml")) return readXlsx(file, sink, progress);
  if (zip.has("content.xml")) return readOds(file, sink, progress);
  throw Error("Plik " + quote(file.string()) + " nie jest arkuszem XLSX, ODS ani plikiem CSV.");
}

}  // namespace rodo::exchange
