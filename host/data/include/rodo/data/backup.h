// Backups of an SQLite register database while it is in use: a consistent
// copy through SQLite's backup API (never a copy of the file, which another
// process may be writing), and the return to such a copy written into the
// live database under its write lock, so that every session on it, here or
// in another process, goes on with the restored contents. Automatic copies
// are kept beside the database in a folder of their own. A PostgreSQL
// database is backed up with pg_dump: these refuse it, saying so.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace rodo::data {

class Database;

// Called after each step with the pages copied and the pages in all; false
// stops the work (a Polish rodo::Error, nothing replaced).
using BackupProgress = std::function<bool(long long done, long long total)>;

// Why the program cannot back up this database (PostgreSQL: how to do it
// with pg_dump instead); "" when it can.
std::string backupUnavailable(Database& db);

// Writes a consistent copy of the database to `target`: readable by its
// owner only, written under a hidden name beside it, checked (integrity,
// this program's database) and only then renamed into place, so that a
// failure leaves an existing file of that name as it was; never over the
// files of a database open in this process (rodo/data/output_file.h). Polish rodo::Error on failure.
void backupDatabase(Database& db, const std::filesystem::path& target, const BackupProgress& progress = {});

// Replaces the registers by the copy in `copy`, after checking it as above
// (and that it is of no newer version; an older one is brought up to date):
// the current contents are first kept as a copy in the backup folder, then
// the copy is written into the live database in one transaction. Other
// sessions keep their connections and read the restored contents. Answers
// the file where the contents before were kept. Polish rodo::Error on
// failure, the database then as it was.
std::filesystem::path restoreDatabase(Database& db, const std::filesystem::path& copy,
                                      const BackupProgress& progress = {});

// The folder of the automatic copies of a database file: beside it, named
// after it ("rodo.sqlite.kopie"); made with mode 0700 when missing, made
// the owner's only when others may use it; a Polish rodo::Error when it is
// a link or another user's folder.
std::filesystem::path backupFolder(const std::filesystem::path& databaseFile);

// How many automatic copies of each kind are kept (the newest).
inline constexpr int kKeptCopies = 7;

// The copy of the day: made in the backup folder when it holds none of
// today's date yet. Answers the file made, nothing when there was one.
// Polish rodo::Error when it cannot be made.
std::optional<std::filesystem::path> dailyBackup(Database& db, const BackupProgress& progress = {});

}  // namespace rodo::data
