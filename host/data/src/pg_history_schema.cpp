#include <string_view>

#include "history_schema.h"

namespace rodo::data {
namespace {

// As on SQLite (sqlite_history_schema.cpp), KIEDY kept as seconds there too,
// so that both engines hash the same digits. The program's role needs only
// INSERT and SELECT on rodo_historia, and DELETE on rodo_historia_tresc for
// an erasure (README: the set-up of an office's server).
constexpr std::string_view kStep = R"sql(
CREATE TABLE rodo_historia (
  NR bigint PRIMARY KEY,
  KIEDY bigint NOT NULL,
  KTO text COLLATE "C" NOT NULL,
  TABELA text COLLATE "C" NOT NULL,
  REKORD bigint NOT NULL,
  RODZAJ text COLLATE "C" NOT NULL,
  ZRODLO bigint NOT NULL DEFAULT 0,
  SKROT_TRESCI text COLLATE "C" NOT NULL,
  SKROT text COLLATE "C" NOT NULL
);
CREATE INDEX rodo_historia_rekord ON rodo_historia (TABELA, REKORD, NR);
CREATE INDEX rodo_historia_tabela ON rodo_historia (TABELA, NR);
CREATE INDEX rodo_historia_rodzaj ON rodo_historia (TABELA, RODZAJ, ZRODLO);
CREATE TABLE rodo_historia_tresc (
  NR bigint PRIMARY KEY,
  ZMIANY text COLLATE "C" NOT NULL,
  BRZMIENIE text COLLATE "C" NOT NULL DEFAULT ''
);
)sql";

}  // namespace

std::string_view pgHistoryStep() { return kStep; }

}  // namespace rodo::data
