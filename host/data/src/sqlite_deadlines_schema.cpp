#include <string>
#include <string_view>

#include "deadlines_schema.h"
#include "rodo/runtime/value.h"

namespace rodo::data {
namespace {

// Moments are whole seconds since 1970 UTC; an unknown one is NULL.
// Logicals are 0 or 1. WERSJA counts the saves of a row, so that a save
// made on what another user has changed since is refused. The open
// handlings have an index of their own: the start screen looks only at
// them. A breach deleted takes its handling with it, whoever deletes it.
constexpr std::string_view kStep = R"sql(
CREATE TABLE rodo_obsluga_naruszen (
  RNP INTEGER PRIMARY KEY,
  WYKRYTO INTEGER,
  ZGLOSZONO INTEGER NOT NULL DEFAULT 0 CHECK (ZGLOSZONO IN (0, 1)),
  ZGLOSZONO_KIEDY INTEGER,
  NR_ZGLOSZENIA TEXT NOT NULL DEFAULT '',
  BEZ_ZGLOSZENIA TEXT NOT NULL DEFAULT '',
  OPOZNIENIE TEXT NOT NULL DEFAULT '',
  LICZBA_OSOB INTEGER CHECK (LICZBA_OSOB IS NULL OR LICZBA_OSOB >= 0),
  LICZBA_REKORDOW INTEGER CHECK (LICZBA_REKORDOW IS NULL OR LICZBA_REKORDOW >= 0),
  KATEGORIE TEXT NOT NULL DEFAULT '',
  POINFORMOWANO INTEGER NOT NULL DEFAULT 0 CHECK (POINFORMOWANO IN (0, 1)),
  POINFORMOWANO_KIEDY INTEGER,
  BEZ_INFORMACJI TEXT NOT NULL DEFAULT '',
  PROWADZACY TEXT NOT NULL DEFAULT '',
  ZAMKNIETA INTEGER NOT NULL DEFAULT 0 CHECK (ZAMKNIETA IN (0, 1)),
  WERSJA INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX rodo_obsluga_otwarte ON rodo_obsluga_naruszen (RNP) WHERE ZAMKNIETA = 0;
CREATE TRIGGER RNP_OBSLUGA_DEL AFTER DELETE ON RNP
  BEGIN DELETE FROM rodo_obsluga_naruszen WHERE RNP = old.RECNO; END;

CREATE TABLE rodo_administrator (
  ID INTEGER PRIMARY KEY CHECK (ID = 1),
  NAZWA TEXT NOT NULL DEFAULT '',
  ADRES TEXT NOT NULL DEFAULT '',
  NIP TEXT NOT NULL DEFAULT '',
  REGON TEXT NOT NULL DEFAULT '',
  KONTAKT TEXT NOT NULL DEFAULT '',
  WERSJA INTEGER NOT NULL DEFAULT 1
);
)sql";

}  // namespace

void applySqliteDeadlinesStep(sqlite3* db) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, std::string(kStep).c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) throw Error("Nie można utworzyć tabel bazy danych: " + std::string(sqlite3_errmsg(db)) + ".");
}

}  // namespace rodo::data
