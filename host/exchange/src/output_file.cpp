/*
 * Collects an export in a temporary file and puts it in the target's place in one step. The
 * constructor opens the descriptor, write() gathers bytes that flush() hands to the system, and
 * commit() flushes, syncs, renames and closes, in that order. Until commit() has succeeded the
 * destructor still owns the clean-up: it closes the descriptor and unlinks the hidden name if
 * there is one. Nothing can be written after commit(), as the descriptor is gone.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rodo/data/private_file.h"
#include "rodo/runtime/text.h"

namespace rodo::exchange {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

std::string OutputFile::failure(int error) const {
  return "Nie można zapisać pliku " + quote(target_.string()) + ": " + data::writeFailureReason(error) + ".";
}

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
  std::error_code ec;
  if (std::filesystem::is_directory(target_, ec)) throw WriteError(failure(EISDIR));
  // rename() works only within one file system, so the temporary file goes into the target's own
  // folder. A bare name such as "a.csv" has no parent path and means the current folder.
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, data::kPrivateFileMode);
  if (fd_ >= 0) {
    unnamed_ = true;
    temporary_ = "/proc/self/fd/" + std::to_string(fd_);
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // No unnamed files on this file system: a hidden name; mkstemp makes
    // it 0600 whatever the umask.
    std::string name = temporaryName();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw WriteError(failure(errno));
    temporary_ = name;
  } else {
    throw WriteError(failure(errno));
  }
  data::makePrivate(fd_);
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !unnamed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string OutputFile::temporaryName() const {
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  return (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
}

void OutputFile::write(std::string_view bytes) {
  written_ += bytes.size();
  // With 60,000 bytes held, 10,000 more would pass 65,536, so the buffer is written out and the
  // new bytes start it afresh. A piece of 65,536 bytes or more goes straight to the descriptor,
  // after the flush that keeps the order.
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
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw WriteError(failure(errno));
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void OutputFile::commit() {
  flush();
  // fsync through our descriptor reaches what a library wrote by name too:
  // it is the same file.
  if (::fsync(fd_) != 0) throw WriteError(failure(errno));
  if (unnamed_) {
    // The complete file gets a hidden name first (a link cannot replace a
    // file), then takes the target's place in one step.
    std::string name;
    for (int attempt = 0;; ++attempt) {
      name = temporaryName();
      // mkostemp only picks a free name here; linkat needs it unused, so the probe is removed
      // again. If another process takes the name in between, linkat gives EEXIST and a new name is
      // tried, eleven tries at most.
      const int probe = ::mkostemp(name.data(), O_CLOEXEC);
      if (probe < 0) throw WriteError(failure(errno));
      ::close(probe);
      ::unlink(name.c_str());
      // The /proc entry is a symbolic link; the flag makes linkat follow it to the open file.
      if (::linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      if (errno != EEXIST || attempt == 10) throw WriteError(failure(errno));
    }
    if (::rename(name.c_str(), target_.c_str()) != 0) {
      // unlink may change errno, so the reason is kept first.
      const int error = errno;
      ::unlink(name.c_str());
      throw WriteError(failure(error));
    }
  } else if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw WriteError(failure(errno));
  }
  ::close(fd_);
  fd_ = -1;
  committed_ = true;
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  // Syncing the folder makes the rename itself durable. A failure is ignored, since the target is
  // already in place.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace rodo::exchange
