// The schema step of the host's tables for the deadlines the law sets: the
// handling of each breach (rodo_obsluga_naruszen, kept with its RNP record
// and removed with it) and the controller's data (rodo_administrator, one
// row). One function per engine, each the body of one numbered step of that
// engine's schema.
#pragma once

#include <sqlite3.h>

namespace rodo::data {

class PgConnection;

void applySqliteDeadlinesStep(sqlite3* db);
void applyPgDeadlinesStep(PgConnection& conn);

}  // namespace rodo::data
