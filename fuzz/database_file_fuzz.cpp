// Opening a database file: the input is written as the file and opened as
// the program opens it (a new file is made, an older version upgraded in its
// steps). Either it opens or it is refused with a Polish message; a file
// that opened can be walked, every table, every record it shows, and a
// record appended to it, or that too is refused with a message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "rodo/data/database.h"
#include "rodo/tables/tables.h"

namespace {

namespace fs = std::filesystem;
using rodo::fuzz::broken;

const fs::path& folder() {
  static const fs::path dir = [] {
    std::string templ = (fs::temp_directory_path() / "rodo-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    std::atexit([] { fs::remove_all(folder()); });
    return fs::path(templ);
  }();
  return dir;
}

void walk(rodo::data::Database& db) {
  for (const rodo::tables::Table& t : rodo::tables::all()) {
    rodo::data::WorkArea& area = db.open(t.name);
    // A damaged file may keep a count its rows do not match (or rows no
    // walk reaches, as record number 0): read, not compared.
    (void)area.count();
    long long seen = 0;
    for (area.goTop(); !area.atEnd() && seen < 50; area.skip(1), ++seen) area.record();
    for (int order = 1; order <= static_cast<int>(t.sortFields.size()); ++order) {
      area.setOrder(order);
      area.goBottom();
      if (!area.atEnd()) area.record();
    }
    db.close(area.number());
  }
  rodo::data::WorkArea& zrodlo = db.open("ZRODLO");
  rodo::data::Database::Transaction transaction(db);
  const long long record = zrodlo.append();
  if (db.tryLock("ZRODLO", record)) {
    zrodlo.setField("ZRODLO", rodo::Value("Nowe źródło"));
    db.unlock("ZRODLO", record);
  }
  transaction.commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
  const fs::path file = folder() / "rejestry.db";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  try {
    auto db = rodo::data::Database::openSqlite(file);
    walk(*db);
  } catch (const rodo::Error&) {
    // refused with a Polish message: fine
  } catch (const std::exception& e) {
    broken("błąd bez polskiego komunikatu", e.what());
  }
  return 0;
}
