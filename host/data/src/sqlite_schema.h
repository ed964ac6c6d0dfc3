// The SQLite schema of a host database, as numbered steps: step n brings a
// database of version n - 1 to version n (step 1 is the first schema). The
// version is kept in the file's user_version, the file is marked with the
// host's application id. A step, once released, never changes: a change of
// the tables is a new step.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "rodo/tables/tables.h"

namespace rodo::data {

inline constexpr int kApplicationId = 0x524F444F;

// The version this program writes.
int latestSchemaVersion();

// Runs one step inside the caller's transaction.
void applySchemaStep(sqlite3* db, int step);

// The schema version of a database this program may use, 0 for a new empty
// file; refuses a database of another program or of a newer version (Polish
// rodo::Error). Only reads.
int acceptedVersion(sqlite3* db, const std::filesystem::path& file);

// Brings the database to the latest version, in one transaction; refuses a
// database of another program or of a newer version (Polish rodo::Error).
void upgradeSchema(sqlite3* db, const std::filesystem::path& file);

// The expression a work area orders by: the record number for order 0, the
// n-th sort field otherwise (a date itself: an empty one is NULL and sorts
// first; a text by its Polish sort key). Indexes are made on exactly these
// expressions (orderKey, orderBySql and keysetPieces in order_sql.h compare
// them).
std::string sortExpression(const tables::Table& table, int order);

// The expression an equality search compares: a text without its trailing
// blanks (space, tab, CR, LF); other kinds as stored. The search indexes are
// made on exactly this expression.
std::string searchExpression(const tables::Field& field);

}  // namespace rodo::data
