// SqliteEngine::insert: multi-row INSERTs of a few hundred records each. A
// statement per record would cost its setup, and that of the row-count
// trigger, for every record: about three times the time.
#include <algorithm>

#include "catalog.h"
#include "sqlite_engine.h"

namespace rodo::data {
namespace {

// Parameters of one statement: well below SQLite's limit of 32766.
constexpr std::size_t kParameters = 8000;

}  // namespace

void SqliteEngine::insert(const tables::Table& table, const std::vector<std::vector<Value>>& records,
                          std::vector<long long>* recnos) {
  const std::size_t fields = table.fields.size();
  const std::size_t perStatement = std::max<std::size_t>(1, kParameters / fields);
  std::string columns, row = "(";
  for (std::size_t i = 0; i < fields; ++i) {
    columns += (i ? ", " : "") + std::string(table.fields[i].name);
    row += i ? ", ?" : "?";
  }
  row += ')';
  const auto sqlFor = [&](std::size_t rows) {
    std::string sql = "INSERT INTO " + std::string(table.name) + " (" + columns + ") VALUES ";
    for (std::size_t r = 0; r < rows; ++r) sql += (r ? ", " : "") + row;
    return recnos ? sql + " RETURNING RECNO" : sql;
  };
  for (std::size_t from = 0; from < records.size(); from += perStatement) {
    const std::size_t rows = std::min(perStatement, records.size() - from);
    Query q(statement(sqlFor(rows)));
    int at = 0;
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t i = 0; i < fields; ++i) {
        bindField(q, ++at, table.fields[i], records[from + r][i]);
      }
    // The numbers go to the rows in the order of VALUES; RETURNING may list
    // them in another.
    if (!recnos) {
      q.run();
      continue;
    }
    const auto first = recnos->size();
    while (q.step()) recnos->push_back(q.integer(0));
    std::sort(recnos->begin() + static_cast<std::ptrdiff_t>(first), recnos->end());
  }
}

}  // namespace rodo::data
