#include <string>

#include "registers_schema.h"
#include "rodo/tables/tables.h"
#include "sqlite_schema.h"

namespace rodo::data {
namespace {

// Texts are never NULL, an empty date is NULL, as in the first schema.
// Records of RCP made before this step get empty texts.
constexpr std::string_view kTables = R"sql(
ALTER TABLE RCP ADD COLUMN PODSTAWA TEXT NOT NULL DEFAULT '';
ALTER TABLE RCP ADD COLUMN PODST_UW TEXT NOT NULL DEFAULT '';
ALTER TABLE RCP ADD COLUMN PRZEKAZ TEXT NOT NULL DEFAULT '';
ALTER TABLE RCP ADD COLUMN PRZ_ZABEZ TEXT NOT NULL DEFAULT '';

CREATE TABLE RKP (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  ADMIN TEXT NOT NULL DEFAULT '',
  UM_OD TEXT CHECK (UM_OD IS NULL OR UM_OD GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  UM_DO TEXT CHECK (UM_DO IS NULL OR UM_DO GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  KATEGORIE TEXT NOT NULL DEFAULT '',
  PODPROC TEXT NOT NULL DEFAULT '',
  PRZEKAZ TEXT NOT NULL DEFAULT '',
  OPIS_T TEXT NOT NULL DEFAULT '',
  UWAGI TEXT NOT NULL DEFAULT ''
);

CREATE TABLE RZO (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  DATA TEXT CHECK (DATA IS NULL OR DATA GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  OSOBA TEXT NOT NULL DEFAULT '',
  RODZAJ TEXT NOT NULL DEFAULT '',
  SPOSOB TEXT NOT NULL DEFAULT '',
  TERMIN TEXT CHECK (TERMIN IS NULL OR TERMIN GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  PRZEDL TEXT CHECK (PRZEDL IS NULL OR PRZEDL GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  POWOD_PRZ TEXT NOT NULL DEFAULT '',
  DATA_ODP TEXT CHECK (DATA_ODP IS NULL OR DATA_ODP GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  ROZSTRZ TEXT NOT NULL DEFAULT '',
  UWAGI TEXT NOT NULL DEFAULT ''
);
-- The requests not yet answered, by due date: what the start screen lists.
CREATE INDEX RZO_OPEN ON RZO (ifnull(TERMIN, ''), RECNO) WHERE DATA_ODP IS NULL;
)sql";

// The sort keys as this step indexed them: an empty date as ''.
std::string stepSortExpression(const tables::Table& table, int order) {
  const tables::Field* f = tables::findField(table, table.sortFields[static_cast<std::size_t>(order - 1)]);
  if (f->kind == tables::Kind::Date) return "ifnull(" + std::string(f->name) + ", '')";
  return sortExpression(table, order);
}

}  // namespace

// The searches are made from tables/ as it stands: a later change of these
// tables' findFields writes their lists out here and makes them again.
std::string sqliteRegistersStep() {
  std::string sql(kTables);
  sql += sqliteDropSearchSql("RCP");
  for (std::string_view name : {"RCP", "RKP", "RZO"}) {
    if (name != "RCP") sql += sortIndexSql(name, stepSortExpression) + sqliteRowCountSql(name);
    sql += sqliteSearchSql({name, tables::find(name)->findFields});
  }
  return sql;
}

}  // namespace rodo::data
