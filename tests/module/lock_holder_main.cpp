// A second process on the same database: takes the lock of one record, says
// so on its output, and holds it until its input ends (or it is killed).
//   rodo_lock_holder --db FILE TABLE RECORD
//   rodo_lock_holder --pg CONNINFO TABLE RECORD
#include <iostream>
#include <string>

#include "rodo/data/database.h"

int main(int argc, char** argv) {
  const std::string engine = argc == 5 ? argv[1] : "";
  if (engine != "--db" && engine != "--pg") {
    std::cerr << "użycie: rodo_lock_holder --db PLIK|--pg CONNINFO TABELA REKORD\n";
    return 2;
  }
  try {
    auto db =
        engine == "--pg" ? rodo::data::Database::openPostgres(argv[2]) : rodo::data::Database::openSqlite(argv[2]);
    const std::string table = argv[3];
    const long long record = std::stoll(argv[4]);
    if (!db->tryLock(table, record)) {
      std::cout << "odmowa" << std::endl;
      return 1;
    }
    std::cout << "zablokowany" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    db->unlock(table, record);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
