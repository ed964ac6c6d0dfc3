#include <string_view>

#include "history_schema.h"

namespace rodo::data {
namespace {

// Entries are numbered 1, 2, ... without gaps in the order of the chain;
// KIEDY is whole seconds since 1970 UTC. The values live apart, so that an
// erasure removes them and leaves the chain's row as it was. The indexes:
// a record's entries, a table's newest first, and a table's deletions,
// restores (by the record restored) and erasures. Plain tables
// and indexes: the sqlite3 shell reads and writes them as any other.
constexpr std::string_view kStep = R"sql(
CREATE TABLE rodo_historia (
  NR INTEGER PRIMARY KEY,
  KIEDY INTEGER NOT NULL,
  KTO TEXT NOT NULL,
  TABELA TEXT NOT NULL,
  REKORD INTEGER NOT NULL,
  RODZAJ TEXT NOT NULL,
  ZRODLO INTEGER NOT NULL DEFAULT 0,
  SKROT_TRESCI TEXT NOT NULL,
  SKROT TEXT NOT NULL
);
CREATE INDEX rodo_historia_rekord ON rodo_historia (TABELA, REKORD, NR);
CREATE INDEX rodo_historia_tabela ON rodo_historia (TABELA, NR);
CREATE INDEX rodo_historia_rodzaj ON rodo_historia (TABELA, RODZAJ, ZRODLO);
CREATE TABLE rodo_historia_tresc (
  NR INTEGER PRIMARY KEY,
  ZMIANY TEXT NOT NULL,
  BRZMIENIE TEXT NOT NULL DEFAULT ''
);
)sql";

}  // namespace

std::string_view sqliteHistoryStep() { return kStep; }

}  // namespace rodo::data
