// Files that can hold personal data (the database and its journals,
// printouts, screenshots, exports, backups) are readable and writable by
// their owner only, whatever the umask and whatever file they replace.
#pragma once

#include <filesystem>
#include <string>

namespace rodo::data {

// The mode of such a file: 0600.
inline constexpr unsigned kPrivateFileMode = 0600;

// Gives an open file (one just made) mode 0600; false when the system
// refused.
bool makePrivate(int fd);
// The same for a file written by name by a library (not through a link).
bool makePrivate(const std::filesystem::path& file);

// Why a file could not be written, from the system's error number, in words
// a user understands ("brak miejsca na dysku").
std::string writeFailureReason(int error);

// A database file and its -wal and -shm files as they are found: those that
// others may read or write lose the others' rights (and gain none) when this
// user owns them, and are left as they are otherwise; the same for the
// folder of its automatic copies. A Polish warning naming them ("" when all
// were private already).
std::string tightenDatabaseFiles(const std::filesystem::path& file);

}  // namespace rodo::data
