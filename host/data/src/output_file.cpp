/*
 * Writes a file so that its name never shows half-written content: the bytes gather in a temporary
 * file in the target's folder, and commit moves it into place with a rename. The constructor
 * resolves the folder, refuses a database in use and opens the temporary file; write and flush
 * fill it through a buffer. Without a commit the destructor drops it and the target stays as it
 * was. The databases in use are one list for the whole process, behind a mutex, and each
 * DatabaseInUse keeps its entry there while it lives.
 */
#include "rodo/data/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>

#include "rodo/data/private_file.h"
#include "rodo/runtime/text.h"

namespace rodo::data {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// Links followed on the way to one file, as the system allows.
constexpr int kMaxLinks = 40;

// The files of a database besides the database itself.
constexpr const char* kDatabaseSuffixes[] = {"", "-wal", "-shm", "-journal", ".locks"};

std::mutex gInUseMutex;
// Callers hold gInUseMutex for as long as they use the reference.
std::vector<fs::path>& databasesInUse() {
  static std::vector<fs::path> files;
  return files;
}

// A path as the files in use are compared: absolute, its folder's links
// resolved (all of them: this is only a comparison).
fs::path comparable(const fs::path& file) {
  // The last name is not resolved, so a link to a database keeps its own name here;
  // databaseFileInUse finds that case with fs::equivalent.
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec) return file.lexically_normal();
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  return ec ? absolute.lexically_normal() : folder / absolute.filename();
}

// A bare name such as "a.txt" has an empty parent, which stands for the working directory.
fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

}  // namespace

bool trustedOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

fs::path realPathThroughOwnLinks(const fs::path& path, std::string& why, const FolderCheck& check) {
  why.clear();
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) {
    why = "nie można ustalić folderu roboczego";
    return {};
  }
  std::deque<std::string> todo;
  for (const fs::path& part : absolute.relative_path()) todo.push_back(part.string());
  fs::path done = "/";
  int links = 0;
  while (!todo.empty()) {
    const std::string name = todo.front();
    todo.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      done = done.parent_path();  // `done` has no links left: its parent is real
      continue;
    }
    const fs::path next = done / name;
    struct stat entry {};
    if (::lstat(next.c_str(), &entry) != 0) {
      // Missing: what follows is named as given, for the open to refuse.
      fs::path rest = next;
      for (const std::string& part : todo) rest /= part;
      return rest;
    }
    // The check sees an entry before its link is followed, with the folder that holds it; a
    // non-empty reason ends the walk.
    if (check) {
      struct stat folder {};
      if (::stat(done.c_str(), &folder) == 0)
        if (std::string reason = check(done, folder, entry); !reason.empty()) {
          why = std::move(reason);
          return {};
        }
    }
    if (S_ISLNK(entry.st_mode)) {
      if (!trustedOwner(entry.st_uid)) {
        why = "ścieżka prowadzi przez dowiązanie innego użytkownika " + quote(next.string());
        return {};
      }
      // Links that lead in a circle end here too, at the 41st.
      if (++links > kMaxLinks) {
        why = "za dużo dowiązań w ścieżce";
        return {};
      }
      const fs::path target = fs::read_symlink(next, ec);
      if (ec) {
        why = "nie można odczytać dowiązania " + quote(next.string());
        return {};
      }
      // A relative target goes on from `done`, the folder holding the link.
      if (target.is_absolute()) done = "/";
      std::vector<std::string> parts;
      for (const fs::path& part : target.relative_path()) parts.push_back(part.string());
      todo.insert(todo.begin(), parts.begin(), parts.end());
      continue;
    }
    done = next;
  }
  return done;
}

// The resolved form is stored, so the destructor finds the same entry even if the working
// directory has changed since.
DatabaseInUse::DatabaseInUse(const fs::path& file) : file_(comparable(file)) {
  const std::lock_guard lock(gInUseMutex);
  databasesInUse().push_back(file_);
}

DatabaseInUse::~DatabaseInUse() {
  const std::lock_guard lock(gInUseMutex);
  std::vector<fs::path>& files = databasesInUse();
  // Removes one entry only: a database registered twice stays in use until both objects are gone.
  if (const auto it = std::find(files.begin(), files.end(), file_); it != files.end()) files.erase(it);
}

std::string databaseFileInUse(const fs::path& file) {
  const fs::path place = comparable(file);
  const std::lock_guard lock(gInUseMutex);
  for (const fs::path& database : databasesInUse())
    for (const char* suffix : kDatabaseSuffixes) {
      const fs::path name = database.string() + suffix;
      // A name that does not exist makes equivalent answer false through `ec` instead of throwing.
      std::error_code ec;
      // By name (a journal not made yet) and as the same file by another name.
      if (place == name || fs::equivalent(file, name, ec))
        return "to plik bazy w użyciu (" + quote(name.string()) + "), a zapis nie może go zastąpić; wybierz inną nazwę";
    }
  return {};
}

std::string OutputFile::failure(int error) const { return failure(writeFailureReason(error)); }

std::string OutputFile::failure(const std::string& why) const {
  return "Nie można zapisać " + what_ + quote(target_.string()) + ": " + why + ".";
}

OutputFile::OutputFile(fs::path target, std::string what, Temporary temporary)
    : target_(std::move(target)), what_(std::move(what)) {
  std::error_code ec;
  // Only the folder is resolved; if the target itself is a link, the rename replaces the link and
  // leaves what it points to alone.
  const std::string name = target_.filename().string();
  if (name.empty() || name == "." || name == ".." || fs::is_directory(target_, ec)) throw WriteError(failure(EISDIR));
  std::string why;
  folder_ = realPathThroughOwnLinks(folderOf(target_), why);
  if (!why.empty()) throw WriteError(failure(why));
  place_ = folder_ / name;
  if (const std::string inUse = databaseFileInUse(place_); !inUse.empty()) throw WriteError(failure(inUse));
  // A file without a name disappears with its last descriptor, so even a crash leaves nothing
  // behind.
  if (temporary == Temporary::Unnamed)
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivateFileMode);
  if (fd_ >= 0) {
    unnamed_ = true;
    // This path lets the file be opened or linked by name although no folder lists it.
    temporary_ = "/proc/self/fd/" + std::to_string(fd_);
  } else if (temporary == Temporary::Named || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // No unnamed files on this file system: a hidden name; mkstemp makes
    // it 0600 whatever the umask.
    std::string hidden = temporaryName();
    fd_ = ::mkostemp(hidden.data(), O_CLOEXEC);
    if (fd_ < 0) throw WriteError(failure(errno));
    temporary_ = hidden;
  } else {
    throw WriteError(failure(errno));
  }
  makePrivate(fd_);
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  // An unnamed file went with the close above; a named one has to be removed.
  if (!committed_ && !unnamed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string OutputFile::temporaryName() const {
  // Being in the target's folder keeps it on the same file system, which rename requires; mkostemp
  // fills in the X's.
  return (folder_ / ("." + place_.filename().string() + ".XXXXXX")).string();
}

void OutputFile::write(std::string_view bytes) {
  written_ += bytes.size();
  // With 60000 bytes waiting, 10000 more would pass 65536: the buffer is written out first,
  // keeping the order, and the new bytes wait in it. A block of 65536 or more skips the buffer.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    flush();
    if (bytes.size() >= kBufferSize) {
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw WriteError(failure(errno));
        done += static_cast<std::size_t>(n);
      }
      return;
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void OutputFile::flush() {
  for (std::size_t done = 0; done < buffer_.size();) {
    // write may take only part of the bytes, so the loop goes on from `done`; an interrupted call
    // is repeated.
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw WriteError(failure(errno));
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void OutputFile::commit() {
  // The content must be on the disk before the rename, or a power failure could leave the target's
  // name on an incomplete file.
  flush();
  // fsync through our descriptor reaches what a library wrote by name too:
  // it is the same file.
  if (::fsync(fd_) != 0) throw WriteError(failure(errno));
  if (unnamed_) {
    // The complete file gets a hidden name first (a link cannot replace a
    // file), then takes the target's place in one step.
    std::string name;
    // mkostemp is used only to find a free name, which is given up again because linkat refuses an
    // existing one. If another process takes it in between, a new name is tried, up to eleven in
    // all.
    for (int attempt = 0;; ++attempt) {
      name = temporaryName();
      const int probe = ::mkostemp(name.data(), O_CLOEXEC);
      if (probe < 0) throw WriteError(failure(errno));
      ::close(probe);
      ::unlink(name.c_str());
      // The path in /proc is itself a link; AT_SYMLINK_FOLLOW makes linkat name the open file
      // behind it.
      if (::linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno != EEXIST || attempt == 10) throw WriteError(failure(errno));
    }
    if (::rename(name.c_str(), place_.c_str()) != 0) {
      // Saved because unlink may overwrite errno.
      const int error = errno;
      ::unlink(name.c_str());
      throw WriteError(failure(error));
    }
  } else if (::rename(temporary_.c_str(), place_.c_str()) != 0) {
    // committed_ is still false, so the destructor removes the temporary file.
    throw WriteError(failure(errno));
  }
  ::close(fd_);
  // Keeps the destructor from closing the number again, which may belong to another file by then.
  fd_ = -1;
  committed_ = true;
  // Syncing the folder makes the rename itself last through a power failure. The new file is
  // already in place, so a failure here is not reported.
  if (const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace rodo::data
