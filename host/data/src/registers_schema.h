// The schema step of the registers added after the first four: the
// categories of processing done as a processor (RKP), the requests of the
// persons whose data are processed (RZO), and the legal basis and transfers
// of a processing activity (new columns of RCP, searched as well). One
// function per engine, each the body of one numbered step of that engine's
// schema; the numbers are here, once.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rodo::tables {
struct Table;
}

namespace rodo::data {

class PgConnection;

inline constexpr int kSqliteRegistersStep = 6;
inline constexpr int kPgRegistersStep = 7;

// The next step: the date orders indexed on the dates themselves (with the
// record number), which the engines then read alone, without the table's
// rows (date_order_schema.cpp).
inline constexpr int kSqliteDateOrderStep = 7;
inline constexpr int kPgDateOrderStep = 8;
// The requests not yet answered, as their partial index (RZO_OPEN) and the
// queries that read it name them. On SQLite without the index of the answer
// date (a unary plus), which SQLite would otherwise take for the empty answer
// dates and then sort them.
inline constexpr std::string_view kSqliteOpenRequests = "+DATA_ODP IS NULL";
inline constexpr std::string_view kPgOpenRequests = "DATA_ODP IS NULL";

// A table and the fields its search looks in, as a step makes them.
struct SearchedFields {
  std::string_view table;
  std::span<const std::string_view> fields;
};

// The searches the first schema made, of the fields the tables had then.
std::span<const SearchedFields> firstSearches();

// The sort indexes of a table made by a step, one per sort field, on the
// expression the engine's work areas order by (a new step passes
// sortExpression, or pgSortIndexKey of order_sql.h).
std::string sortIndexSql(std::string_view table, std::string (*expression)(const tables::Table&, int));

// SQLite: a table's search (its FTS5 table over a view of the folded text,
// the triggers that keep it, filled for the rows already there), its
// removal, and a table's row count with its triggers.
std::string sqliteSearchSql(const SearchedFields& searched);
std::string sqliteDropSearchSql(std::string_view table);
std::string sqliteRowCountSql(std::string_view table);
// PostgreSQL: a table's row-count and change-notice triggers.
std::string pgCountAndNoticeSql(std::string_view table);
// PostgreSQL: the trigram indexes of these searches, when the server has
// pg_trgm (without it the search reads the tables).
void makePgSearchIndexes(PgConnection& conn, std::span<const SearchedFields> searches);

std::string sqliteRegistersStep();
void applyPgRegistersStep(PgConnection& conn);

std::string sqliteDateOrderStep();
std::string pgDateOrderStep();

}  // namespace rodo::data
