// Every file the program writes for the user (printouts, screenshots,
// exports, backups): written beside its target, readable by the user only
// (it holds personal data), and renamed over the target only when complete;
// dropped otherwise, so that a failed or cancelled write leaves no partial
// file and an existing file as it was. A link in the target's place is
// replaced, never written through; a link on the way to its folder is
// followed only when this user or root owns it; the files of a database
// this process has open are never replaced. Where the file system can, the
// file has no name until it is complete (O_TMPFILE), so that not even a
// crash leaves a part of it behind.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo::data {

// A write that failed; what() is a Polish message for the user.
struct WriteError : Error {
  using Error::Error;
};

class OutputFile {
 public:
  // Unnamed: O_TMPFILE where the file system has it. Named: always a hidden
  // name beside the target, for a library that makes files beside it.
  enum class Temporary { Unnamed, Named };

  // Creates the temporary file beside `target` (mode 0600). `what` names the
  // file in messages ("pliku ", "kopii zapasowej do pliku "). A WriteError
  // when the folder is missing, not writable, reached through another
  // user's link, or the target is a folder or a file of an open database.
  explicit OutputFile(std::filesystem::path target, std::string what = "pliku ",
                      Temporary temporary = Temporary::Unnamed);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  // A name of the temporary file, for a library that opens it by name.
  const std::filesystem::path& temporary() const { return temporary_; }

  // Buffered writes to the temporary file; a WriteError when they fail.
  void write(std::string_view bytes);
  void write(const void* data, std::size_t size) { write(std::string_view(static_cast<const char*>(data), size)); }
  void flush();
  // Bytes written through write() so far.
  unsigned long long written() const { return written_; }

  // Makes the file durable and renames it over the target.
  void commit();

  // "Nie można zapisać pliku „…”: " and the reason for a system error number.
  std::string failure(int error) const;
  // The same with a reason in words.
  std::string failure(const std::string& why) const;

 private:
  std::string temporaryName() const;  // a mkstemp pattern beside the target

  std::filesystem::path target_;  // as given, for messages
  std::string what_;
  std::filesystem::path folder_;  // the target's folder, its links resolved
  std::filesystem::path place_;   // folder_ / the target's name
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
  bool unnamed_ = false;  // O_TMPFILE: temporary_ is /proc/self/fd/N
  std::vector<char> buffer_;
  unsigned long long written_ = 0;
};

// While it lives, no OutputFile replaces the database file `file` or its
// journals and lock file, by whatever path named.
class DatabaseInUse {
 public:
  explicit DatabaseInUse(const std::filesystem::path& file);
  ~DatabaseInUse();
  DatabaseInUse(const DatabaseInUse&) = delete;
  DatabaseInUse& operator=(const DatabaseInUse&) = delete;

 private:
  std::filesystem::path file_;
};

// Why `file` may not be replaced by an output: it is a file of a database
// this process has open ("" when it may).
std::string databaseFileInUse(const std::filesystem::path& file);

// Checks one folder a name is looked up in on the way to a file: the folder
// and the entry found in it. A Polish reason to refuse, "" to go on.
using FolderCheck = std::function<std::string(const std::filesystem::path& folder, const struct stat& folderStat,
                                              const struct stat& entryStat)>;

// The real path `path` names: its links followed only when this user or
// root owns them, `check` asked about each folder on the way. What is
// missing is left as named (the file or its folders). A WriteError-free
// answer: "" in `why` when found, else the Polish reason and an empty path.
std::filesystem::path realPathThroughOwnLinks(const std::filesystem::path& path, std::string& why,
                                              const FolderCheck& check = {});

// This user or root: who may own a link followed, a folder looked into, or
// code loaded.
bool trustedOwner(uid_t owner);

}  // namespace rodo::data
