/*
 * Holds record locks as one-byte write locks on a separate file, the byte's offset being the key
 * computed from table slot and record number. The locks belong to the open file description, so
 * two FileLocks objects exclude each other even in one process, while locking again through the
 * same object succeeds.
 */
#include "file_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rodo/runtime/value.h"
#include "rodo/tables/tables.h"

namespace rodo::data {
namespace {

bool setLock(int fd, short type, long long offset) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = 1;
  fl.l_pid = 0;  // required by open-file-description locks
  // F_OFD_SETLK does not wait: a byte locked elsewhere gives EAGAIN or EACCES, answered as false.
  // Only an interrupted call is repeated; other failures throw.
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw Error("Nie można założyć blokady rekordu (błąd systemu " + std::to_string(errno) + ").");
  }
  return true;
}

}  // namespace

FileLocks::FileLocks(const std::filesystem::path& file) {
  // Never through a link put in its place: it would make or open a file
  // elsewhere.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd_ < 0 && errno == ELOOP)
    throw Error("Nie można otworzyć pliku blokad rekordów „" + file.string() +
                "”: w jego miejscu jest dowiązanie symboliczne. Usuń je; program utworzy plik sam.");
  if (fd_ < 0)
    throw Error("Nie można utworzyć pliku blokad rekordów „" + file.string() + "” (błąd systemu " +
                std::to_string(errno) + ").");
}

FileLocks::~FileLocks() {
  // Closing the descriptor releases all locks still held through it.
  if (fd_ >= 0) ::close(fd_);
}

long long FileLocks::offsetOf(int tableSlot, long long recno) {
  const std::optional<long long> key = tables::lockKey(tableSlot, recno);
  // Refuses a record number without a key, so no lock lands on an unrelated byte.
  if (!key) throw Error("Nieprawidłowy numer rekordu do zablokowania: " + std::to_string(recno) + ".");
  return *key;
}

bool FileLocks::tryLock(int tableSlot, long long recno) { return setLock(fd_, F_WRLCK, offsetOf(tableSlot, recno)); }

void FileLocks::unlock(int tableSlot, long long recno) { setLock(fd_, F_UNLCK, offsetOf(tableSlot, recno)); }

}  // namespace rodo::data
