/*
 * Turns the options into one open database, a server or an existing file, has its history verified
 * and reports the verdict on standard output, failures on standard error.
 */
#include "verify_history.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "rodo/app/database_file.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace rodo::app {

int verifyHistory(const Options& options) {
  std::unique_ptr<data::Database> db;
  try {
    // A server given in the options wins: the database file is then not even looked at.
    if (options.postgres) {
      db = data::Database::openPostgres(*options.postgres);
    } else {
      const std::filesystem::path file =
          options.database ? std::filesystem::path(*options.database) : defaultDatabaseFile();
      // With an error code exists() does not throw: a path that cannot be examined counts as
      // absent.
      std::error_code ec;
      if (!std::filesystem::exists(file, ec)) {
        std::cerr << "rodo: Plik bazy danych „" << file.string() << "” nie istnieje: nie ma czego sprawdzić."
                  << std::endl;
        return 1;
      }
      data::OpenOptions readOnly;
      readOnly.readOnly = true;
      db = data::Database::openSqlite(file, readOnly);
    }
    const data::history::Verification v = data::history::verify(*db);
    std::cout << db->describe() << ": " << v.message << std::endl;
    // A broken chain shares code 1 with a failed check; only the output stream tells them apart.
    return v.whole ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "rodo: Nie można sprawdzić historii zmian: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace rodo::app
