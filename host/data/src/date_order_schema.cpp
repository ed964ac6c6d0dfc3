// The date orders indexed on the dates themselves. Until this step they were
// indexed on an expression of the date (an empty one as '' on SQLite,
// -infinity on PostgreSQL); for every entry of such an index the engines
// read the table's row too, to compute the expression again, so that a count
// of the records in front of one cost a row read per record. The order stays
// the same: an empty date is NULL and sorts first (SQLite puts NULL first;
// the PostgreSQL index says NULLS FIRST), and the work areas' conditions
// take the empty dates in by name (order_sql.h).
#include <string_view>

#include "registers_schema.h"

namespace rodo::data {
namespace {

// The date sort fields at this step, by their index's number (the sort
// number); written out, as a later date order is indexed by its own step.
struct DateOrder {
  std::string_view table;
  int number;
  std::string_view field;
};
constexpr DateOrder kDateOrders[] = {
    {"RCP", 2, "PRZE_OD"}, {"RCP", 3, "PRZE_DO"}, {"RUP", 2, "DATA"},     {"RUP", 3, "UP_OD"}, {"RUP", 4, "UP_DO"},
    {"RNP", 1, "DATA"},    {"RZP", 2, "DATA"},    {"RZP", 3, "DATA_W"},   {"RKP", 2, "UM_OD"}, {"RKP", 3, "UM_DO"},
    {"RZO", 1, "TERMIN"},  {"RZO", 2, "DATA"},    {"RZO", 4, "DATA_ODP"},
};

std::string step(std::string_view nullsFirst, std::string_view openRequests) {
  std::string sql;
  for (const DateOrder& o : kDateOrders) {
    const std::string table(o.table), index = table + "_ORDER" + std::to_string(o.number);
    sql += "DROP INDEX " + index + ";\nCREATE INDEX " + index + " ON " + table + " (" + std::string(o.field) +
           std::string(nullsFirst) + ", RECNO);\n";
  }
  // The requests not yet answered, by due date ("Do zrobienia").
  sql += "DROP INDEX RZO_OPEN;\nCREATE INDEX RZO_OPEN ON RZO (TERMIN" + std::string(nullsFirst) + ", RECNO) WHERE " +
         std::string(openRequests) + ";\n";
  return sql;
}

}  // namespace

std::string sqliteDateOrderStep() { return step("", kSqliteOpenRequests); }
std::string pgDateOrderStep() { return step(" NULLS FIRST", kPgOpenRequests); }

}  // namespace rodo::data
