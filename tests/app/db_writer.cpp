// Another program on a database, driven line by line from its input; each
// command is answered "ok" (or the error) on its output:
//   add NAME  appends a processing activity of that name and commits
//   touch     opens, reads and closes each of the database's files, as a file
//             dialog or a thumbnailer looking at the folder does: with the
//             system's open/read/close and with QFile
// At the end of its input it closes the database and exits.
//   rodo_db_writer FILE
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <iostream>
#include <string>

#include "rodo/data/database.h"

namespace {

void add(rodo::data::Database& db, const std::string& name) {
  rodo::data::WorkArea& area = db.open("RCP");
  rodo::data::Database::Transaction t(db);
  const long long recno = area.append();
  if (!db.tryLock("RCP", recno)) throw std::runtime_error("record lock refused");
  area.setField("NAZWA", rodo::Value(name));
  db.unlock("RCP", recno);
  t.commit();
  db.close(area.number());
}

void touch(const std::string& file) {
  for (const char* suffix : {"", "-wal", "-shm", ".locks"}) {
    const std::string path = file + suffix;
    char buffer[4096];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t n = ::read(fd, buffer, sizeof buffer);
      ::close(fd);
    }
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly)) f.read(sizeof buffer);
    f.close();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "użycie: rodo_db_writer PLIK\n";
    return 2;
  }
  try {
    auto db = rodo::data::Database::openSqlite(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
      try {
        if (line.rfind("add ", 0) == 0) {
          add(*db, line.substr(4));
        } else if (line == "touch") {
          touch(argv[1]);
        } else {
          std::cout << "unknown command" << std::endl;
          continue;
        }
        std::cout << "ok" << std::endl;
      } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
