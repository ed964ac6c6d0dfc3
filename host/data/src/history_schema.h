// The schema step of the history (rodo/data/history.h): the chain of
// entries and their values, one function per engine, each the body of one
// numbered step of that engine's schema.
#pragma once

#include <sqlite3.h>

namespace rodo::data {

class PgConnection;

void applySqliteHistoryStep(sqlite3* db);
void applyPgHistoryStep(PgConnection& conn);

}  // namespace rodo::data
