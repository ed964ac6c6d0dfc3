// Seeds of the database file target, made from the schema steps themselves:
// one small file for each schema version (1 to the latest), with a few
// records put in at version 1, so that the fuzzer starts from files the
// program upgrades step by step.
//   rodo_fuzz_database_seeds FOLDER
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sqlite_schema.h"

namespace {

void exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string what = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error(what);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "użycie: rodo_fuzz_database_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (int version = 1; version <= rodo::data::latestSchemaVersion(); ++version) {
    const std::filesystem::path file = folder / ("wersja-" + std::to_string(version) + ".db");
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
    try {
      exec(db, "PRAGMA page_size = 512; BEGIN");
      rodo::data::applySchemaStep(db, 1);
      exec(db,
           "INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Marketing', 'Treść'), ('Profilowanie  ', '');"
           "INSERT INTO ZRODLO (ZRODLO) VALUES ('Formularz');"
           "INSERT INTO RZP (NAZWISKO, IMIE, ZRODLO, ZGODA, DATA) VALUES ('Kowalska', 'Anna', 'Formularz', "
           "'Marketing', '2023-05-04')");
      for (int step = 2; step <= version; ++step) rodo::data::applySchemaStep(db, step);
      exec(db, "PRAGMA application_id = " + std::to_string(rodo::data::kApplicationId) +
                   "; PRAGMA user_version = " + std::to_string(version) + "; COMMIT; VACUUM");
    } catch (const std::exception& e) {
      // A step that needs the program's own functions stops the seeds there.
      std::fprintf(stderr, "wersja %d: %s\n", version, e.what());
      sqlite3_close(db);
      std::filesystem::remove(file);
      break;
    }
    sqlite3_close(db);
  }
  return 0;
}
