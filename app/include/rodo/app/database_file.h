// Where the application keeps its database. Whether a file the user named
// can be one is judged when it is opened (rodo::data::Database::openSqlite).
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

}  // namespace rodo::app
