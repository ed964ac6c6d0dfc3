// A file written beside its target, readable by the user only (it holds
// personal data), and renamed over the target only when complete; dropped
// otherwise, so that a failed or cancelled export leaves no partial file and
// an existing file as it was. Where the file system can, the file has no
// name until it is complete (O_TMPFILE), so that not even a crash leaves a
// part of it behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rodo::exchange {

// A write that failed; what() is a Polish message for the user.
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Creates the temporary file beside `target` (mode 0600); a WriteError
  // when the folder is missing, not writable or the target is a folder.
  explicit OutputFile(std::filesystem::path target);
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

 private:
  std::string temporaryName() const;  // a mkstemp pattern beside the target

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
  bool unnamed_ = false;  // O_TMPFILE: temporary_ is /proc/self/fd/N
  std::vector<char> buffer_;
  unsigned long long written_ = 0;
};

}  // namespace rodo::exchange
