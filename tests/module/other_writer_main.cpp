// Another program writing to the same database, one command a line on its
// input, one answer a line on its output:
//   append TABLE FIELD VALUE      -> the new record's number
//   set TABLE RECORD FIELD VALUE  -> ok
//   delete TABLE RECORD           -> ok
//   hold MS                       -> holding (at once; then holds the write
//                                    lock for MS milliseconds) and done
//   notify RECORD SECONDS         -> ok: breach RECORD's handling says it was
//                                    notified at SECONDS since 1970 (UTC)
// A failure answers "error: " and the reason.
//   rodo_other_writer --db FILE | --pg CONNINFO
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "rodo/data/breach_handling.h"
#include "rodo/data/database.h"

namespace {

std::string restOf(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

void put(rodo::data::Database& db, rodo::data::WorkArea& area, const std::string& field, const std::string& value) {
  if (!db.tryLock(area.table(), area.recno())) throw std::runtime_error("record locked");
  area.setField(field, rodo::Value(value));
  db.unlock(area.table(), area.recno());
}

std::string run(rodo::data::Database& db, const std::string& line) {
  std::istringstream in(line);
  std::string command, table;
  in >> command;
  if (command == "hold") {
    long long ms = 0;
    in >> ms;
    rodo::data::Database::Transaction transaction(db);
    std::cout << "holding" << std::endl;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    transaction.commit();
    return "done";
  }
  if (command == "notify") {
    long long record = 0, seconds = 0;
    in >> record >> seconds;
    rodo::data::BreachHandling h = rodo::data::readHandling(db, record);
    h.notified = true;
    h.notifiedAt = rodo::Instant{std::chrono::seconds{seconds}};
    const rodo::data::HandlingSave saved = rodo::data::saveHandling(db, h);
    if (saved != rodo::data::HandlingSave::Saved) throw std::runtime_error(rodo::data::handlingSaveMessage(saved));
    return "ok";
  }
  in >> table;
  rodo::data::WorkArea& area = db.open(table);
  struct Close {
    rodo::data::Database& db;
    int number;
    ~Close() { db.close(number); }
  } close{db, area.number()};
  if (command == "append") {
    std::string field;
    in >> field;
    rodo::data::Database::Transaction transaction(db);
    const long long record = area.append();
    put(db, area, field, restOf(in));
    transaction.commit();
    return std::to_string(record);
  }
  long long record = 0;
  in >> record;
  area.goTo(record);
  if (area.atEnd()) throw std::runtime_error("no record " + std::to_string(record));
  if (command == "set") {
    std::string field;
    in >> field;
    put(db, area, field, restOf(in));
    return "ok";
  }
  if (command == "delete") {
    area.deleteCurrent();
    return "ok";
  }
  throw std::runtime_error("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string engine = argc == 3 ? argv[1] : "";
  if (engine != "--db" && engine != "--pg") {
    std::cerr << "użycie: rodo_other_writer --db PLIK|--pg CONNINFO\n";
    return 2;
  }
  try {
    auto db =
        engine == "--pg" ? rodo::data::Database::openPostgres(argv[2]) : rodo::data::Database::openSqlite(argv[2]);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
      try {
        std::cout << run(*db, line) << std::endl;
      } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
