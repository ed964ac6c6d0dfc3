/*
 * Checks the folder and then the file with stat and access, and turns each failure into an Error
 * before the engine opens anything. An existing file is only checked; a missing one is created
 * empty unless read-only was asked for. The folder comes first so that ENOENT for the file can be
 * read as a missing file, not a missing folder.
 */
#include "database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "rodo/data/private_file.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo::data {
namespace fs = std::filesystem;

void prepareDatabaseFile(const fs::path& file, bool readOnly) {
  if (file.empty()) throw Error("Nie podano pliku bazy danych.");
  // A bare file name has an empty parent path, which stat would refuse; it means the current
  // folder.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");

  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw Error("Folder bazy danych " + quote(folder.string()) + " nie istnieje.");
    throw Error("Brak dostępu do folderu bazy danych " + quote(folder.string()) + ".");
  }
  if (!S_ISDIR(st.st_mode)) throw Error(quote(folder.string()) + " nie jest folderem.");
  if (::access(folder.c_str(), X_OK) != 0)
    throw Error("Brak dostępu do folderu bazy danych " + quote(folder.string()) + ".");

  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw Error(quote(file.string()) + " jest folderem, a nie plikiem bazy danych.");
    if (::access(file.c_str(), R_OK) != 0)
      throw Error("Brak prawa odczytu pliku bazy danych " + quote(file.string()) + ".");
    // Reading asks for no write permission on the file or its folder.
    if (readOnly) return;
    if (::access(file.c_str(), W_OK) != 0)
      throw Error("Plik bazy danych " + quote(file.string()) + " jest tylko do odczytu; potrzebne jest prawo zapisu.");
    // The journal and the lock file are made beside the database.
    if (::access(folder.c_str(), W_OK) != 0)
      throw Error("Brak prawa zapisu w folderze bazy danych " + quote(folder.string()) + ".");
    return;
  }
  // errno is still that of the failed stat. Only a missing file may lead on to creation.
  if (errno != ENOENT) throw Error("Brak dostępu do pliku bazy danych " + quote(file.string()) + ".");
  if (readOnly) throw Error("Plik bazy danych " + quote(file.string()) + " nie istnieje.");
  if (::access(folder.c_str(), W_OK) != 0)
    throw Error("Nie można utworzyć bazy danych w folderze " + quote(folder.string()) + ": brak prawa zapisu.");

  // Created here, not by the engine, so that it is 0600 whatever the umask
  // allows; the engine gives its journal files the same mode.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  // EEXIST is accepted: another process may have made the file since the stat, and O_EXCL then
  // leaves that one untouched. There is no descriptor to close in that case.
  if (fd < 0 && errno != EEXIST)
    throw Error("Nie można utworzyć pliku bazy danych " + quote(file.string()) + " (błąd systemu " +
                std::to_string(errno) + ").");
  if (fd >= 0) ::close(fd);
}

}  // namespace rodo::data
