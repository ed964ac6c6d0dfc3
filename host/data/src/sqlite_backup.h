// The copies of an SQLite database behind rodo/data/backup.h, on a
// connection: also for the engine, which keeps a copy before it upgrades a
// file's schema.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "rodo/data/backup.h"

namespace rodo::data {

enum class CopyKind { Daily, BeforeUpgrade, BeforeRestore };

// Writes a checked copy of what `source` holds to `target` (see
// backupDatabase).
void writeCopy(sqlite3* source, const std::filesystem::path& target, const BackupProgress& progress = {});

// A copy of that kind in the backup folder of `databaseFile`, named by the
// date and time; the oldest beyond kKeptCopies of the kind are removed.
// Answers the file.
std::filesystem::path automaticCopy(sqlite3* source, const std::filesystem::path& databaseFile, CopyKind kind,
                                    const BackupProgress& progress = {});

// The folder of the automatic copies of `databaseFile` when it is the
// user's and others may read or write it: made the owner's only, and a
// Polish warning saying so ("" otherwise; backupFolder refuses the rest).
std::string tightenBackupFolder(const std::filesystem::path& databaseFile);

}  // namespace rodo::data
