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

namespace rodo::data {

// The registered name to pass to sqlite3_open_v2; registered on first use.
// A Polish rodo::Error when SQLite has no "unix" layer to build on.
const char* lockKeepingVfs();

}  // namespace rodo::data
