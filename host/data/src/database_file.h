// Checks made before a database file is opened, so that a missing folder, an
// unreadable or read-only file get a clear Polish message instead of an
// engine error; and the creation of a new file readable by its owner only.
#pragma once

#include <filesystem>

namespace rodo::data {

// Throws a Polish rodo::Error when the file cannot be opened for reading and
// writing; creates it empty, mode 0600, when it does not exist yet. Read-only:
// the file must exist and be readable.
void prepareDatabaseFile(const std::filesystem::path& file, bool readOnly);

}  // namespace rodo::data
