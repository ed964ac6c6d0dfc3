#include <string>
#include <string_view>

#include "deadlines_schema.h"
#include "pg_connection.h"

namespace rodo::data {
namespace {

// As on SQLite (sqlite_deadlines_schema.cpp), with the server's own types:
// moments as timestamptz, and the breach a foreign key, so that a handling
// never outlives its breach however both are written at once. Changes raise
// the change notice the register tables raise.
constexpr std::string_view kStep = R"sql(
CREATE TABLE rodo_obsluga_naruszen (
  RNP bigint PRIMARY KEY REFERENCES RNP (RECNO) ON DELETE CASCADE,
  WYKRYTO timestamptz,
  ZGLOSZONO boolean NOT NULL DEFAULT false,
  ZGLOSZONO_KIEDY timestamptz,
  NR_ZGLOSZENIA varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  BEZ_ZGLOSZENIA text COLLATE "C" NOT NULL DEFAULT '',
  OPOZNIENIE text COLLATE "C" NOT NULL DEFAULT '',
  LICZBA_OSOB bigint CHECK (LICZBA_OSOB >= 0),
  LICZBA_REKORDOW bigint CHECK (LICZBA_REKORDOW >= 0),
  KATEGORIE text COLLATE "C" NOT NULL DEFAULT '',
  POINFORMOWANO boolean NOT NULL DEFAULT false,
  POINFORMOWANO_KIEDY timestamptz,
  BEZ_INFORMACJI text COLLATE "C" NOT NULL DEFAULT '',
  PROWADZACY varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  ZAMKNIETA boolean NOT NULL DEFAULT false,
  WERSJA bigint NOT NULL DEFAULT 1
);
CREATE INDEX rodo_obsluga_otwarte ON rodo_obsluga_naruszen (RNP) WHERE NOT ZAMKNIETA;

CREATE TABLE rodo_administrator (
  ID integer PRIMARY KEY CHECK (ID = 1),
  NAZWA text COLLATE "C" NOT NULL DEFAULT '',
  ADRES text COLLATE "C" NOT NULL DEFAULT '',
  NIP varchar(20) COLLATE "C" NOT NULL DEFAULT '',
  REGON varchar(20) COLLATE "C" NOT NULL DEFAULT '',
  KONTAKT text COLLATE "C" NOT NULL DEFAULT '',
  WERSJA bigint NOT NULL DEFAULT 1
);
)sql";

constexpr std::string_view kNoticed[] = {"rodo_obsluga_naruszen", "rodo_administrator"};

}  // namespace

void applyPgDeadlinesStep(PgConnection& conn) {
  std::string sql(kStep);
  for (std::string_view t : kNoticed) {
    const std::string name(t);
    sql += "CREATE TRIGGER " + name + "_CHANGED AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + name +
           " FOR EACH STATEMENT WHEN (current_setting('rodo.notice_raised', true) IS DISTINCT FROM 'on') "
           "EXECUTE PROCEDURE rodo_notify_change();\n";
  }
  conn.exec(sql);
}

}  // namespace rodo::data
