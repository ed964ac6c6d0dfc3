#include <string>

#include "pg_connection.h"
#include "pg_schema.h"
#include "registers_schema.h"
#include "rodo/tables/tables.h"

namespace rodo::data {
namespace {

// As in the first schema: texts never NULL and in byte order, varchar(n)
// the input limit, an empty date NULL. Records of RCP made before this
// step get empty texts. The old search index of RCP goes (it is made again
// below of its fields now).
constexpr std::string_view kTables = R"sql(
ALTER TABLE RCP
  ADD COLUMN PODSTAWA text COLLATE "C" NOT NULL DEFAULT '',
  ADD COLUMN PODST_UW text COLLATE "C" NOT NULL DEFAULT '',
  ADD COLUMN PRZEKAZ varchar(200) COLLATE "C" NOT NULL DEFAULT '',
  ADD COLUMN PRZ_ZABEZ text COLLATE "C" NOT NULL DEFAULT '';
DROP INDEX IF EXISTS RCP_FIND;

CREATE TABLE RKP (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  ADMIN text COLLATE "C" NOT NULL DEFAULT '',
  UM_OD date,
  UM_DO date,
  KATEGORIE text COLLATE "C" NOT NULL DEFAULT '',
  PODPROC text COLLATE "C" NOT NULL DEFAULT '',
  PRZEKAZ text COLLATE "C" NOT NULL DEFAULT '',
  OPIS_T text COLLATE "C" NOT NULL DEFAULT '',
  UWAGI text COLLATE "C" NOT NULL DEFAULT ''
);

CREATE TABLE RZO (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  DATA date,
  OSOBA varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  RODZAJ varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  SPOSOB varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  TERMIN date,
  PRZEDL date,
  POWOD_PRZ text COLLATE "C" NOT NULL DEFAULT '',
  DATA_ODP date,
  ROZSTRZ text COLLATE "C" NOT NULL DEFAULT '',
  UWAGI text COLLATE "C" NOT NULL DEFAULT ''
);
-- The requests not yet answered, by due date: what the start screen lists.
CREATE INDEX RZO_OPEN ON RZO (coalesce(TERMIN, '-infinity'::date), RECNO) WHERE DATA_ODP IS NULL;
)sql";

// The sort keys as this step indexed them: an empty date as -infinity.
std::string stepSortExpression(const tables::Table& table, int order) {
  const tables::Field* f = tables::findField(table, table.sortFields[static_cast<std::size_t>(order - 1)]);
  if (f->kind == tables::Kind::Date) return "coalesce(" + std::string(f->name) + ", '-infinity'::date)";
  return pgSortExpression(table, order);
}

}  // namespace

// The searches are made from tables/ as it stands: a later change of these
// tables' findFields writes their lists out here and makes them again.
void applyPgRegistersStep(PgConnection& conn) {
  std::string sql(kTables);
  for (std::string_view name : {"RKP", "RZO"})
    sql += sortIndexSql(name, stepSortExpression) + pgCountAndNoticeSql(name);
  conn.exec(sql);
  std::vector<SearchedFields> searches;
  for (std::string_view name : {"RCP", "RKP", "RZO"}) searches.push_back({name, tables::find(name)->findFields});
  makePgSearchIndexes(conn, searches);
}

}  // namespace rodo::data
