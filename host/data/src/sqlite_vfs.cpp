#include "sqlite_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo::data {
namespace {

// Where SQLite locks a database file and its -shm file: the bytes every SQLite
// program on this system uses, so that ours conflict with theirs.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kShmBase = (22 + SQLITE_SHM_NLOCK) * 4;
constexpr off_t kShmDeadMan = kShmBase + SQLITE_SHM_NLOCK;  // held by every user of the -shm file

sqlite3_vfs* gUnix = nullptr;

struct flock range(short type, off_t start, off_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fl;  // l_pid stays 0, as open-file-description locks require
}

// The answer of one lock request: 0 when granted, else the errno.
int setLock(int fd, short type, off_t start, off_t len) {
  struct flock fl = range(type, start, len);
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// The kind of lock another opener holds that stands in the way of `type` on
// the range (F_UNLCK when none); -1 when the system cannot tell.
int lockInTheWay(int fd, short type, off_t start, off_t len) {
  struct flock fl = range(type, start, len);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return -1;
  return fl.l_type;
}

// As SQLite's unix layer reports a refused or failed lock.
int lockError(int err, int ioError) {
  switch (err) {
    case 0:
      return SQLITE_OK;
    case EACCES:
    case EAGAIN:
    case ETIMEDOUT:
    case EBUSY:
    case ENOLCK:
      return SQLITE_BUSY;
    case EPERM:
      return SQLITE_PERM;
    default:
      return ioError;
  }
}

// A descriptor of its own on a file, never one of 0-2 (a stray write to the
// standard streams must not land in a database).
int openOwn(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 && fd <= 2) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = high;
  }
  return fd;
}

// One session's mapping of the -shm file (the WAL index) and its descriptor,
// which carries the session's locks on it.
struct Shm {
  std::string path;
  int fd = -1;
  bool readOnly = false;
  bool deadManHeld = false;
  int regionSize = 0;
  std::vector<char*> regions;
  std::vector<std::pair<void*, std::size_t>> maps;

  ~Shm() {
    for (auto [address, size] : maps) ::munmap(address, size);
    if (fd >= 0) ::close(fd);
  }

  // The first user of the file (nobody holds its dead-man byte) starts it
  // afresh; every user then holds that byte shared. Like SQLite: a writer
  // starting it is waited for, and a read-only user cannot start it.
  int holdDeadMan() {
    const int inTheWay = lockInTheWay(fd, F_WRLCK, kShmDeadMan, 1);
    if (inTheWay < 0) return SQLITE_IOERR_LOCK;
    if (inTheWay == F_WRLCK) return SQLITE_BUSY;
    if (inTheWay == F_UNLCK) {
      if (readOnly) return SQLITE_READONLY_CANTINIT;
      if (setLock(fd, F_WRLCK, kShmDeadMan, 1) != 0) return SQLITE_BUSY;
      if (::ftruncate(fd, 3) != 0) return SQLITE_IOERR_SHMOPEN;
    }
    if (setLock(fd, F_RDLCK, kShmDeadMan, 1) != 0) return SQLITE_BUSY;
    deadManHeld = true;
    return SQLITE_OK;
  }
};

// The database file: SQLite's unix file right behind it does the reading and
// writing; the locks are taken here.
struct File {
  sqlite3_file base;
  sqlite3_file* real;
  const char* path;  // valid until xClose
  int lockFd;
  int level;
  Shm* shm;
};

constexpr std::size_t kRealOffset = (sizeof(File) + 15) / 16 * 16;

File& self(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
sqlite3_file* real(sqlite3_file* f) { return self(f).real; }
const sqlite3_io_methods& realMethods(sqlite3_file* f) { return *real(f)->pMethods; }

int xClose(sqlite3_file* f) {
  File& file = self(f);
  delete file.shm;
  file.shm = nullptr;
  const int rc = realMethods(f).xClose(real(f));
  ::close(file.lockFd);
  return rc;
}

int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return realMethods(f).xRead(real(f), buf, n, at); }
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
  return realMethods(f).xWrite(real(f), buf, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return realMethods(f).xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) { return realMethods(f).xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return realMethods(f).xFileSize(real(f), size); }
int xSectorSize(sqlite3_file* f) { return realMethods(f).xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return realMethods(f).xDeviceCharacteristics(real(f)); }
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return realMethods(f).xFetch(real(f), at, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return realMethods(f).xUnfetch(real(f), at, p); }

// SQLite's lock levels on the database file's bytes: SHARED reads the shared
// range (passing the pending byte, which a writer waiting for EXCLUSIVE holds),
// RESERVED writes the reserved byte, EXCLUSIVE writes the shared range.
int xLock(sqlite3_file* f, int level) {
  File& file = self(f);
  if (file.level >= level) return SQLITE_OK;
  if (level == SQLITE_LOCK_SHARED) {
    if (const int err = setLock(file.lockFd, F_RDLCK, kPendingByte, 1)) return lockError(err, SQLITE_IOERR_LOCK);
    const int rc = lockError(setLock(file.lockFd, F_RDLCK, kSharedFirst, kSharedSize), SQLITE_IOERR_LOCK);
    const int dropped = setLock(file.lockFd, F_UNLCK, kPendingByte, 1);
    if (rc != SQLITE_OK) return rc;
    if (dropped != 0) return SQLITE_IOERR_UNLOCK;
    file.level = SQLITE_LOCK_SHARED;
    return SQLITE_OK;
  }
  if (level == SQLITE_LOCK_RESERVED) {
    const int rc = lockError(setLock(file.lockFd, F_WRLCK, kReservedByte, 1), SQLITE_IOERR_LOCK);
    if (rc == SQLITE_OK) file.level = SQLITE_LOCK_RESERVED;
    return rc;
  }
  // EXCLUSIVE. From RESERVED the pending byte first: no new reader comes in
  // while the present ones finish; it is kept when they have not yet.
  if (file.level == SQLITE_LOCK_RESERVED) {
    if (const int err = setLock(file.lockFd, F_WRLCK, kPendingByte, 1)) return lockError(err, SQLITE_IOERR_LOCK);
    file.level = SQLITE_LOCK_PENDING;
  }
  const int rc = lockError(setLock(file.lockFd, F_WRLCK, kSharedFirst, kSharedSize), SQLITE_IOERR_LOCK);
  if (rc == SQLITE_OK) file.level = SQLITE_LOCK_EXCLUSIVE;
  return rc;
}

int xUnlock(sqlite3_file* f, int level) {
  File& file = self(f);
  if (file.level <= level) return SQLITE_OK;
  if (file.level > SQLITE_LOCK_SHARED) {
    if (level == SQLITE_LOCK_SHARED && setLock(file.lockFd, F_RDLCK, kSharedFirst, kSharedSize) != 0)
      return SQLITE_IOERR_RDLOCK;
    if (setLock(file.lockFd, F_UNLCK, kPendingByte, 2) != 0) return SQLITE_IOERR_UNLOCK;
    file.level = SQLITE_LOCK_SHARED;
  }
  if (level == SQLITE_LOCK_NONE) {
    // The descriptor carries nothing but these locks: let go of all of them.
    if (setLock(file.lockFd, F_UNLCK, 0, 0) != 0) return SQLITE_IOERR_UNLOCK;
    file.level = SQLITE_LOCK_NONE;
  }
  return SQLITE_OK;
}

int xCheckReservedLock(sqlite3_file* f, int* reserved) {
  File& file = self(f);
  if (file.level > SQLITE_LOCK_SHARED) {
    *reserved = 1;
    return SQLITE_OK;
  }
  const int inTheWay = lockInTheWay(file.lockFd, F_WRLCK, kReservedByte, 1);
  if (inTheWay < 0) return SQLITE_IOERR_CHECKRESERVEDLOCK;
  *reserved = inTheWay != F_UNLCK;
  return SQLITE_OK;
}

int xFileControl(sqlite3_file* f, int op, void* arg) {
  File& file = self(f);
  if (op == SQLITE_FCNTL_LOCKSTATE) {
    *static_cast<int*>(arg) = file.level;
    return SQLITE_OK;
  }
  if (op == SQLITE_FCNTL_EXTERNAL_READER) {
    // Another session with a read transaction open on the WAL: a read lock
    // on one of the reader bytes.
    int* out = static_cast<int*>(arg);
    *out = 0;
    if (!file.shm) return SQLITE_OK;
    const int inTheWay = lockInTheWay(file.shm->fd, F_WRLCK, kShmBase + 3, SQLITE_SHM_NLOCK - 3);
    if (inTheWay < 0) return SQLITE_IOERR_LOCK;
    *out = inTheWay != F_UNLCK;
    return SQLITE_OK;
  }
  return realMethods(f).xFileControl(real(f), op, arg);
}

// The -shm file is opened on first use, beside the database and with its
// permissions; read-only when it cannot be written.
int openShm(File& file) {
  struct stat st {};
  if (::fstat(file.lockFd, &st) != 0) return SQLITE_IOERR_FSTAT;
  auto shm = std::make_unique<Shm>();
  shm->path = std::string(file.path) + "-shm";
  if (!sqlite3_uri_boolean(file.path, "readonly_shm", 0))
    shm->fd = openOwn(shm->path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, st.st_mode & 0777);
  if (shm->fd < 0) {
    shm->fd = openOwn(shm->path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (shm->fd < 0) return SQLITE_CANTOPEN;
    shm->readOnly = true;
  }
  // Run as root, the file still belongs to the database's owner.
  [[maybe_unused]] const int owned = ::geteuid() == 0 ? ::fchown(shm->fd, st.st_uid, st.st_gid) : 0;
  const int rc = shm->holdDeadMan();
  if (rc != SQLITE_OK && rc != SQLITE_READONLY_CANTINIT) return rc;
  file.shm = shm.release();
  return rc;
}

int regionsPerMap(int regionSize) {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > regionSize ? static_cast<int>(page / regionSize) : 1;
}

int mapRegion(File& file, int region, int regionSize, int extend, void volatile** out) {
  if (!file.shm)
    if (const int rc = openShm(file); rc != SQLITE_OK) return rc;
  Shm& shm = *file.shm;
  if (!shm.deadManHeld)
    if (const int rc = shm.holdDeadMan(); rc != SQLITE_OK) return rc;

  const int perMap = regionsPerMap(regionSize);
  const std::size_t wanted = static_cast<std::size_t>((region + perMap) / perMap * perMap);
  if (shm.regions.size() < wanted) {
    shm.regionSize = regionSize;
    const off_t bytes = static_cast<off_t>(wanted) * regionSize;
    struct stat st {};
    if (::fstat(shm.fd, &st) != 0) return SQLITE_IOERR_SHMSIZE;
    if (st.st_size < bytes) {
      if (!extend) return shm.readOnly ? SQLITE_READONLY : SQLITE_OK;
      // A byte at the end of every new page: the pages exist now, not at the
      // first write into the mapping (which would fault on a full disk).
      constexpr off_t kPage = 4096;
      for (off_t page = st.st_size / kPage; page < bytes / kPage; ++page)
        if (::pwrite(shm.fd, "", 1, page * kPage + kPage - 1) != 1) return SQLITE_IOERR_SHMSIZE;
    }
    while (shm.regions.size() < wanted) {
      // One map is at most a page or a region: small, and never negative.
      const std::size_t size = static_cast<std::size_t>(regionSize * perMap);
      void* address = ::mmap(nullptr, size, shm.readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, shm.fd,
                             static_cast<off_t>(shm.regions.size()) * regionSize);
      if (address == MAP_FAILED) return SQLITE_IOERR_SHMMAP;
      shm.maps.emplace_back(address, size);
      for (int i = 0; i < perMap; ++i) shm.regions.push_back(static_cast<char*>(address) + i * regionSize);
    }
  }
  *out = shm.regions[static_cast<std::size_t>(region)];
  return shm.readOnly ? SQLITE_READONLY : SQLITE_OK;
}

int xShmMap(sqlite3_file* f, int region, int regionSize, int extend, void volatile** out) {
  *out = nullptr;
  try {
    return mapRegion(self(f), region, regionSize, extend, out);
  } catch (const std::bad_alloc&) {
    return SQLITE_IOERR_NOMEM;  // nothing may be thrown through SQLite
  }
}

int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  Shm* shm = self(f).shm;
  if (!shm) return SQLITE_IOERR_SHMLOCK;
  const short type = (flags & SQLITE_SHM_UNLOCK) ? F_UNLCK : (flags & SQLITE_SHM_SHARED) ? F_RDLCK : F_WRLCK;
  // As SQLite's unix layer: any lock not granted is busy.
  return setLock(shm->fd, type, kShmBase + offset, n) == 0 ? SQLITE_OK : SQLITE_BUSY;
}

void xShmBarrier(sqlite3_file*) { std::atomic_thread_fence(std::memory_order_seq_cst); }

// SQLite asks for the file's deletion only when it holds the database
// exclusively: no other session anywhere uses the WAL index then.
int xShmUnmap(sqlite3_file* f, int deleteFile) {
  File& file = self(f);
  if (!file.shm) return SQLITE_OK;
  if (deleteFile) ::unlink(file.shm->path.c_str());
  delete file.shm;
  file.shm = nullptr;
  return SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    .iVersion = 3,
    .xClose = xClose,
    .xRead = xRead,
    .xWrite = xWrite,
    .xTruncate = xTruncate,
    .xSync = xSync,
    .xFileSize = xFileSize,
    .xLock = xLock,
    .xUnlock = xUnlock,
    .xCheckReservedLock = xCheckReservedLock,
    .xFileControl = xFileControl,
    .xSectorSize = xSectorSize,
    .xDeviceCharacteristics = xDeviceCharacteristics,
    .xShmMap = xShmMap,
    .xShmLock = xShmLock,
    .xShmBarrier = xShmBarrier,
    .xShmUnmap = xShmUnmap,
    .xFetch = xFetch,
    .xUnfetch = xUnfetch,
};

// Only the main database file gets the locks of its own; journals, WAL
// files and temporary files are SQLite's unix files as they are.
int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  if (!(flags & SQLITE_OPEN_MAIN_DB) || !name) return gUnix->xOpen(gUnix, name, f, flags, outFlags);
  File& file = self(f);
  file.base.pMethods = nullptr;
  file.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset);
  int opened = 0;
  if (const int rc = gUnix->xOpen(gUnix, name, file.real, flags, &opened); rc != SQLITE_OK) return rc;
  file.lockFd = openOwn(name, (opened & SQLITE_OPEN_READONLY) ? O_RDONLY : O_RDWR);
  if (file.lockFd < 0) {
    file.real->pMethods->xClose(file.real);
    return SQLITE_CANTOPEN;
  }
  file.path = name;
  file.level = SQLITE_LOCK_NONE;
  file.shm = nullptr;
  file.base.pMethods = &kMethods;
  if (outFlags) *outFlags = opened;
  return SQLITE_OK;
}

}  // namespace

std::optional<WalIndexHeader> walIndexHeader(sqlite3* db) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || f->pMethods != &kMethods)
    return std::nullopt;
  const Shm* shm = self(f).shm;
  if (!shm || shm->regions.empty()) return std::nullopt;
  // Another process may be writing it: read once, word by word; a torn
  // header differs from the one last seen and only costs a real check.
  std::atomic_thread_fence(std::memory_order_acquire);
  const volatile auto* words = reinterpret_cast<const volatile std::uint32_t*>(shm->regions.front());
  WalIndexHeader header;
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = words[i];
  return header;
}

const char* lockKeepingVfs() {
  static const char* const name = [] {
    static sqlite3_vfs vfs;
    gUnix = sqlite3_vfs_find("unix");
    if (!gUnix || gUnix->iVersion < 1) throw Error("Biblioteka SQLite nie ma warstwy plików systemu Unix.");
    // Everything but opening is the unix layer's own, as are its settings.
    vfs = *gUnix;
    vfs.szOsFile = static_cast<int>(kRealOffset) + gUnix->szOsFile;
    vfs.pNext = nullptr;
    vfs.zName = "rodo-ofd";
    vfs.xOpen = xOpen;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) throw Error("Nie można przygotować warstwy plików bazy SQLite.");
    return vfs.zName;
  }();
  return name;
}

}  // namespace rodo::data
