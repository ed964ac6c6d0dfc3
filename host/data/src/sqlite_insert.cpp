// SqliteEngine::insert: one prepared INSERT of all the fields, run per record
// (SQLite runs in the process: a statement per record costs no round trip).
#include "catalog.h"
#include "sqlite_engine.h"

namespace rodo::data {

std::vector<long long> SqliteEngine::insert(const tables::Table& table,
                                            const std::vector<std::vector<Value>>& records) {
  std::string columns, values;
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    columns += (i ? ", " : "") + std::string(table.fields[i].name);
    values += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  Statement& s = statement("INSERT INTO " + std::string(table.name) + " (" + columns + ") VALUES (" + values + ")");
  std::vector<long long> recnos;
  recnos.reserve(records.size());
  for (const std::vector<Value>& record : records) {
    Query q(s);
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      const Value& v = record[i];
      switch (table.fields[i].kind) {
        case tables::Kind::Date:
          if (v.asDate().isEmpty())
            q.bindNull(at);
          else
            q.bind(at, v.asDate().iso());
          break;
        case tables::Kind::Logical:
          q.bind(at, v.asLogical() ? 1LL : 0LL);
          break;
        default:
          q.bind(at, std::string_view(v.asText()));
          break;
      }
    }
    q.run();
    recnos.push_back(sqlite3_last_insert_rowid(db_));
  }
  return recnos;
}

}  // namespace rodo::data
