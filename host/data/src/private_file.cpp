/*
 * Turns errno values into Polish phrases for error messages and narrows file rights to the owner
 * alone. Rights are changed through an open descriptor, so the file checked is the file changed.
 * The database check gathers its findings, with those of the backup folder, into one warning text
 * instead of throwing.
 */
#include "rodo/data/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "rodo/runtime/text.h"
#include "sqlite_backup.h"

namespace rodo::data {

// Gives a phrase without a final full stop, since callers such as backupFolder put it after a
// colon and add the stop.
std::string writeFailureReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "folder nie istnieje";
    case EACCES:
    case EPERM:
      return "brak uprawnień do zapisu";
    case EROFS:
      return "nośnik tylko do odczytu";
    case ENOSPC:
    case EDQUOT:
      return "brak miejsca na dysku";
    case EISDIR:
      return "to jest folder";
    default:
      return "błąd systemu " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

bool makePrivate(int fd) { return ::fchmod(fd, kPrivateFileMode) == 0; }

// False also when the file cannot be opened for reading or is a symbolic link; O_NONBLOCK keeps
// the open from waiting on a FIFO.
bool makePrivate(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = makePrivate(fd);
  ::close(fd);
  return done;
}

std::string tightenDatabaseFiles(const std::filesystem::path& file) {
  std::vector<std::string> tightened, foreign;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string name = file.string() + suffix;
    // Through a descriptor of the file itself: a link put there in the
    // meantime is not followed.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // The journals are often absent, so a name that does not open is passed over without a
    // warning.
    if (fd < 0) continue;
    struct stat st {};
    // Mode 0640 gives 040 under the mask 077, so it is cut to 0600; 0600 gives 0 and is left
    // alone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
      // The others' rights taken away, none added: a file its owner made
      // read-only stays so.
      if (st.st_uid == ::geteuid() && ::fchmod(fd, st.st_mode & 07700) == 0)
        tightened.push_back(quote(name));
      else
        foreign.push_back(quote(name));
    }
    ::close(fd);
  }
  auto list = [](const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
  };
  std::string warning;
  if (!tightened.empty())
    warning = "Pliki bazy danych " + list(tightened) +
              " mogli czytać lub zmieniać inni użytkownicy komputera; ustawiono prawa dostępu tylko dla "
              "właściciela.";
  if (!foreign.empty())
    warning += std::string(warning.empty() ? "" : " ") + "Pliki bazy danych " + list(foreign) +
               " mogą czytać lub zmieniać inni użytkownicy komputera, a nie należą do Ciebie, więc program nie może "
               "tego zmienić. Poproś ich właściciela albo administratora o prawa 0600 (chmod 600).";
  // Non-empty only when the folder's rights were changed just now.
  if (const std::string folder = tightenBackupFolder(file); !folder.empty())
    warning += std::string(warning.empty() ? "" : " ") + folder;
  return warning;
}

}  // namespace rodo::data
