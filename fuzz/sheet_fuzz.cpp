// The spreadsheet readers: the input is written as a file without an
// extension and read as the import reads it (XLSX or ODS by its parts, else
// CSV). Either it is read or refused with a Polish message; what is read
// holds to the readers' bounds: rows numbered upwards from 1 within the most
// a sheet has, no more columns than a sheet has, no empty row.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "rodo/exchange/sheet.h"
#include "rodo/runtime/value.h"

namespace {

namespace fs = std::filesystem;
using rodo::exchange::Cell;
using rodo::fuzz::broken;
using rodo::fuzz::require;

// Never destroyed, so that the removal at exit still has it.
const fs::path& sheetFile() {
  static const fs::path* const file = [] {
    std::string templ = (fs::temp_directory_path() / "rodo-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    std::atexit([] { fs::remove_all(sheetFile().parent_path()); });
    return new fs::path(fs::path(templ) / "arkusz");
  }();
  return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(sheetFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  long long previous = 0;
  try {
    rodo::exchange::readSheet(sheetFile(), [&](long long row, std::vector<Cell>& cells) {
      const std::string shown = std::to_string(row);
      require(row > previous && row <= rodo::exchange::kMaxRows, "numer wiersza rośnie w granicach arkusza", shown);
      require(!cells.empty() && cells.size() <= rodo::exchange::kMaxColumns, "kolumn nie więcej niż w arkuszu", shown);
      bool any = false;
      for (const Cell& c : cells) any = any || c.kind != Cell::Kind::Empty;
      require(any, "wiersz ma komórkę, która nie jest pusta", shown);
      previous = row;
    });
  } catch (const rodo::Error&) {
    // refused with a Polish message: fine
  } catch (const std::exception& e) {
    broken("błąd bez polskiego komunikatu", e.what());
  }
  return 0;
}
