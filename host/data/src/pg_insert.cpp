// PgEngine::insert: records appended by multi-row INSERTs, a few hundred rows
// a statement: one round trip for each of them instead of one per record.
#include <algorithm>

#include "catalog.h"
#include "pg_engine.h"

namespace rodo::data {
namespace {

// Rows of one statement: well below the server's 65535 parameters for the
// widest table.
constexpr std::size_t kRowsPerStatement = 500;

PgParam parameter(const tables::Field& field, const Value& value) {
  if (value.isText() && value.asText().find('\0') != std::string::npos)
    throw Error("Pole " + quote(field.name) +
                " zawiera znak NUL, którego baza PostgreSQL nie przechowuje; usuń go z tekstu.");
  return pgParam(field, value);
}

const char* castOf(tables::Kind kind) {
  if (kind == tables::Kind::Date) return "::date";
  if (kind == tables::Kind::Logical) return "::boolean";
  return "";
}

}  // namespace

void PgEngine::insert(const tables::Table& table, const std::vector<std::vector<Value>>& records,
                      std::vector<long long>* recnos) {
  // New records may match searches that found nothing.
  forgetFinds(tableSlot(table));
  std::string columns;
  for (std::size_t i = 0; i < table.fields.size(); ++i) columns += (i ? ", " : "") + std::string(table.fields[i].name);
  const std::string head = "INSERT INTO " + std::string(table.name) + " (" + columns + ") VALUES ";
  for (std::size_t from = 0; from < records.size(); from += kRowsPerStatement) {
    const std::size_t rows = std::min(kRowsPerStatement, records.size() - from);
    std::string sql = head;
    std::vector<PgParam> params;
    params.reserve(rows * table.fields.size());
    for (std::size_t r = 0; r < rows; ++r) {
      sql += r ? ", (" : "(";
      for (std::size_t i = 0; i < table.fields.size(); ++i) {
        params.push_back(parameter(table.fields[i], records[from + r][i]));
        sql += (i ? ", $" : "$") + std::to_string(params.size()) + castOf(table.fields[i].kind);
      }
      sql += ')';
    }
    // The server numbers the rows in the order of VALUES; RETURNING may
    // list them in another.
    if (!recnos) {
      send(sql, params);
      continue;
    }
    const PgRows result = send(sql + " RETURNING RECNO", params);
    const auto first = recnos->size();
    for (int row = 0; row < result.size(); ++row) recnos->push_back(result.integer(row, 0));
    std::sort(recnos->begin() + static_cast<std::ptrdiff_t>(first), recnos->end());
  }
}

}  // namespace rodo::data
