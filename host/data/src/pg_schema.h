// The PostgreSQL schema of a host database, as numbered steps like the
// SQLite one: step n brings version n - 1 to version n. The version is kept
// in the table rodo_schema_version of the session's current schema. A step,
// once released, never changes: a change of the tables is a new step.
#pragma once

#include <string>

#include "pg_connection.h"
#include "rodo/tables/tables.h"

namespace rodo::data {

// The version this program writes.
int latestPgSchemaVersion();

// Runs one step inside the caller's transaction.
void applyPgSchemaStep(PgConnection& conn, int step);

// Brings the schema to the latest version in one transaction, serialised
// with other workstations upgrading at the same time; refuses a schema of a
// newer version, or one whose tables of these names belong to another
// program (Polish rodo::Error).
void upgradePgSchema(PgConnection& conn);

// The expression a work area orders by: the record number for order 0, the
// n-th sort field otherwise (a date itself: an empty one is NULL and sorts
// first, NULLS FIRST in the index; a text in the schema's Polish collation).
// Indexes are made on exactly these expressions (orderKey, orderBySql and
// keysetPieces in order_sql.h compare them).
std::string pgSortExpression(const tables::Table& table, int order);

// The expression an equality search compares: a text without its trailing
// blanks (space, tab, CR, LF); other kinds as stored. The search indexes are
// made on exactly this expression.
std::string pgSearchExpression(const tables::Field& field);

}  // namespace rodo::data
