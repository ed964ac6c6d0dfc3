// Where the application keeps its database, and whether a file the user
// named can be one.
#pragma once

#include <filesystem>
#include <string>

namespace rodo::app {

// The default database: rodo.sqlite in the user's data folder for the
// application (QStandardPaths::AppDataLocation). Needs the application's name
// set.
std::filesystem::path defaultDatabaseFile();

// Makes the folder of the default database when it is missing; a Polish
// error text when that fails, else empty.
std::string prepareDefaultFolder(const std::filesystem::path& file);

// Checks a database file named on the command line before it is opened: a
// missing file may be created, but not in a missing folder; a folder, or a
// file that cannot be read and written (read only: read), is refused. A
// Polish error text, or empty when the file may be opened.
std::string checkDatabaseFile(const std::filesystem::path& file, bool readOnly = false);

}  // namespace rodo::app
