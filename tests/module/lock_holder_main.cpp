// A second process on the same database: takes the lock of one record, says
// so on its output, and holds it until its input ends (or it is killed).
//   rodo_lock_holder FILE TABLE RECORD
#include <iostream>
#include <string>

#include "rodo/data/database.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "użycie: rodo_lock_holder PLIK TABELA REKORD\n";
    return 2;
  }
  try {
    auto db = rodo::data::Database::openSqlite(argv[1]);
    const long long record = std::stoll(argv[3]);
    if (!db->tryLock(argv[2], record)) {
      std::cout << "odmowa" << std::endl;
      return 1;
    }
    std::cout << "zablokowany" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    db->unlock(argv[2], record);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
