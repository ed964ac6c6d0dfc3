// Record locks as byte-range locks of one open file description on a lock
// file beside the database: exclusive between every opener of the file (two
// sessions of one process too), granted again to the same opener, and dropped
// by the system when the holding process ends, however it ends.
#pragma once

#include <filesystem>

namespace rodo::data {

class FileLocks {
 public:
  // Opens the lock file, creating it readable by its owner only; a Polish
  // rodo::Error when that is impossible.
  explicit FileLocks(const std::filesystem::path& file);
  ~FileLocks();
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;

  // True when the record is now locked by this opener; false at once when
  // another one holds it.
  bool tryLock(int tableSlot, long long recno);
  void unlock(int tableSlot, long long recno);

  // The byte that stands for a record: unique per (table slot, record).
  static long long offsetOf(int tableSlot, long long recno);

 private:
  int fd_ = -1;
};

}  // namespace rodo::data
