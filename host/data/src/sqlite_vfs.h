// The SQLite file system layer every database is opened with: SQLite's own
// "unix" one, except that the locks of the database file and of its -shm file
// are open-file-description locks on descriptors of their own. A classic
// POSIX lock belongs to the process and vanishes when any descriptor of the
// file is closed, so a file dialog or a thumbnailer that merely opens and
// closes the database would leave the program without its locks, and the
// next program on the file would checkpoint and delete a journal still in
// use. These locks go only when their own descriptor is closed; they sit on
// the same bytes as SQLite's and conflict with the POSIX locks of every other
// SQLite program on the file, and with the other sessions of this process.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>

namespace rodo::data {

// The registered name to pass to sqlite3_open_v2; registered on first use.
// A Polish rodo::Error when SQLite has no "unix" layer to build on.
const char* lockKeepingVfs();

// The header of the WAL index (the first 48 bytes of the -shm file) of the
// connection's main database as it stands, read without a lock from this
// session's mapping; nothing when it has none (before its first read, or a
// file read as it stands). Every commit of any session rewrites it (frame
// count, checksums, and the salts when the log starts over), so while it is
// unchanged nobody committed.
using WalIndexHeader = std::array<std::uint32_t, 12>;
std::optional<WalIndexHeader> walIndexHeader(sqlite3* db);

}  // namespace rodo::data
