// The date orders on their indexes of the dates themselves: the counts in
// front of a record and the walks past one read the order's index alone, on
// both sides of the empty dates and in both directions; and a database made
// before this index was (the step before) gives the same rows in the same
// order as a new one, also with rows written by plain SQL (the sqlite3
// shell, a process of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog.h"
#include "order_sql.h"
#include "pg_connection.h"
#include "pg_schema.h"
#include "raw_sql.h"
#include "registers_schema.h"
#include "rodo/runtime/text.h"
#include "sqlite_schema.h"
#include "test_support.h"

namespace rodo::data::testing {
namespace {

using test::RawDb;
using test::RawPg;

struct DateOrder {
  const tables::Table* table;
  int order;
  std::string field;
};

// Every order of a date, from tables/.
std::vector<DateOrder> dateOrders() {
  std::vector<DateOrder> out;
  for (const tables::Table* t : catalog())
    for (std::size_t i = 0; i < t->sortFields.size(); ++i)
      if (tables::findField(*t, t->sortFields[i])->kind == tables::Kind::Date)
        out.push_back({t, static_cast<int>(i) + 1, std::string(t->sortFields[i])});
  return out;
}

std::string indexName(const DateOrder& o) { return std::string(o.table->name) + "_ORDER" + std::to_string(o.order); }

// PostgreSQL: the plan reads the table (not the record's key, looked up by
// its number under an alias) by an index alone.
bool readsIndexOnly(const std::string& plan, const std::string& table) {
  bool scanned = false;
  for (std::size_t at = 0, end; at < plan.size(); at = end + 1) {
    end = plan.find('\n', at);
    if (end == std::string::npos) end = plan.size();
    const std::string line = plan.substr(at, end - at);
    if (line.find(" on " + table + "  (") == std::string::npos) continue;
    if (line.find("Index Only Scan using ") == std::string::npos) return false;
    scanned = true;
  }
  return scanned;
}

class DateOrderTest : public DataTest {
 protected:
  Dialect dialect() const { return pg() ? Dialect::Postgres : Dialect::Sqlite; }

  // The plan of a statement, every line; on PostgreSQL with the table scans
  // and sorts priced out, so that what the index can answer shows.
  std::string plan(const std::string& sql) const {
    std::string out;
    if (!pg()) return sqlitePlan(RawDb(*store_->file()), sql);
    PGresult* r = PQexec(session().conn, ("EXPLAIN " + sql).c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) out = "BŁĄD: " + std::string(PQerrorMessage(session().conn));
    for (int i = 0; i < PQntuples(r); ++i) out += std::string(PQgetvalue(r, i, 0)) + "\n";
    PQclear(r);
    return out;
  }

  // PostgreSQL: the session the plans are made in.
  RawPg& session() const {
    if (!session_) {
      session_ = std::make_unique<RawPg>(*store_->conninfo());
      session_->exec("SET enable_seqscan = off; SET enable_bitmapscan = off; SET enable_sort = off");
    }
    return *session_;
  }

  // The index of a date order: on PostgreSQL that of the session's copy of
  // its table, named by the server.
  std::string orderIndex(const DateOrder& o) const {
    if (!pg()) return indexName(o);
    return session().text(
        "SELECT indexname FROM pg_indexes WHERE schemaname = (SELECT nspname FROM pg_namespace WHERE oid = "
        "pg_my_temp_schema()) AND tablename = '" +
        foldName(o.table->name) + "' AND indexdef LIKE '%(" + foldName(o.field) + " NULLS FIRST, recno)'");
  }

 private:
  mutable std::unique_ptr<RawPg> session_;
};

// For each date order, each direction, a record with a date and one
// without: each piece counted from the index alone (SQLite: a covering
// index; PostgreSQL: an index-only scan, its pages all visible after
// VACUUM), and each piece walked along the index in the order, unsorted.
TEST_F(DateOrderTest, CountsAndWalksOfEveryDateOrderReadItsIndexAlone) {
  const std::vector<DateOrder> orders = dateOrders();
  ASSERT_EQ(orders.size(), 13u);
  if (pg()) {
    // Rows to plan on, half of them without a date, in copies of the tables
    // (with their indexes) that shadow them in the session of the plans:
    // VACUUM marks the pages of a temporary table all visible whatever
    // other sessions of the server still see, and an index-only scan reads
    // those pages' rows from the index alone.
    for (const tables::Table* t : catalog()) {
      std::string dates, values;
      for (const DateOrder& o : orders)
        if (o.table == t) {
          dates += (dates.empty() ? "" : ", ") + o.field;
          values += std::string(values.empty() ? "" : ", ") +
                    "CASE WHEN i % 2 = 0 THEN NULL ELSE date '2024-03-14' + i % 30 END";
        }
      if (dates.empty()) continue;
      const std::string name(t->name);
      session().exec("CREATE TEMPORARY TABLE " + name + " (LIKE " + name + " INCLUDING ALL)");
      session().exec("INSERT INTO pg_temp." + name + " (" + dates + ") SELECT " + values +
                     " FROM generate_series(1, 20000) AS s(i)");
      session().exec("VACUUM ANALYZE pg_temp." + name);
    }
    EXPECT_EQ(session().number("SELECT count(*) FROM pg_class WHERE relkind = 'r' AND (relpages = 0 OR relallvisible < "
                               "relpages) AND relnamespace = pg_my_temp_schema()"),
              0);
  }
  for (const DateOrder& o : orders) {
    const std::string table(o.table->name), index = orderIndex(o);
    ASSERT_FALSE(index.empty()) << indexName(o);
    if (pg()) {
      // The step's index is the one a later step would make of this order.
      const std::string made = store_->text(
          "SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() AND "
          "indexname = '" +
          foldName(indexName(o)) + "'");
      EXPECT_NE(foldName(made).find("(" + foldName(pgSortIndexKey(*o.table, o.order)) + ", recno)"), std::string::npos)
          << made;
    }
    const OrderKey key = orderKey(dialect(), *o.table, o.order);
    ASSERT_TRUE(key.nullable) << index;
    EXPECT_EQ(key.key, o.field);
    for (const bool ascending : {true, false})
      for (const bool keyIsNull : {false, true}) {
        SCOPED_TRACE(index + (ascending ? " up" : " down") + (keyIsNull ? ", an empty date" : ", a date"));
        // The record's key and number as the engines give them: bound
        // values, and on PostgreSQL's walks the record's own key read by a
        // subquery.
        const std::string recno = "10000";
        const std::string bound = keyIsNull ? "NULL" : "'2024-03-20'";
        const std::string read = "(SELECT " + key.key + " FROM " + table + " WHERE RECNO = " + recno + ")";
        const auto piecesOf = [&](Seek seek, bool subquery) {
          std::vector<std::string> pieces;
          if (subquery)
            for (const KeysetPiece& p : keysetPieces(seek, key, ascending, read, recno))
              pieces.push_back(guardedPiece(p, read));
          else
            pieces = keysetPieces(seek, key, ascending, bound, recno, keyIsNull);
          EXPECT_FALSE(pieces.empty());
          return pieces;
        };
        // Counted as the engines count, each piece apart.
        for (const std::string& piece : piecesOf(Seek::Apart, false)) {
          SCOPED_TRACE(piece);
          const std::string counted = plan("SELECT count(*) FROM " + table + " WHERE " + piece);
          if (pg())
            EXPECT_TRUE(readsIndexOnly(counted, foldName(table))) << counted;
          else
            EXPECT_NE(counted.find("USING COVERING INDEX " + index + " "), std::string::npos) << counted;
        }
        // Walked as the engines walk: PostgreSQL by a row value.
        for (const std::string& piece : pg() ? piecesOf(Seek::RowValue, true) : piecesOf(Seek::Apart, false)) {
          SCOPED_TRACE(piece);
          const std::string walked = plan("SELECT * FROM " + table + " WHERE " + piece + " ORDER BY " +
                                          orderBySql(dialect(), key, ascending) + " LIMIT 32");
          EXPECT_NE(walked.find(pg() ? "using " + index + " on " : "INDEX " + index + " "), std::string::npos)
              << walked;
          EXPECT_EQ(walked.find(pg() ? "Sort" : "TEMP B-TREE"), std::string::npos) << walked;
        }
      }
  }
}

// The dates of record i of a table's date order j: equal dates in runs,
// about a third empty, differently in each order.
std::optional<std::string> dateOf(int i, int j) {
  if ((i + j) % 3 == 0) return std::nullopt;
  return "2024-03-" + std::to_string(10 + (i * (j + 2)) % 4);
}

constexpr long long kRecords = 75;  // more than two pages of 32

// Inserts kRecords records in every table with a date order, the dates
// only (everything else as the table's defaults), by plain SQL.
std::string insertsSql() {
  std::string sql;
  for (const tables::Table* t : catalog()) {
    std::vector<std::string> fields;
    for (const DateOrder& o : dateOrders())
      if (o.table == t) fields.push_back(o.field);
    if (fields.empty()) continue;
    for (int i = 1; i <= kRecords; ++i) {
      std::string names, values;
      for (std::size_t j = 0; j < fields.size(); ++j) {
        const std::optional<std::string> d = dateOf(i, static_cast<int>(j));
        names += (j ? ", " : "") + fields[j];
        values += (j ? ", " : "") + (d ? "'" + *d + "'" : std::string("NULL"));
      }
      sql += "INSERT INTO " + std::string(t->name) + " (" + names + ") VALUES (" + values + ");\n";
    }
  }
  return sql;
}

// The record numbers of a table's date order as it must be: the empty
// dates first, then by date, equal ones by record number; walked down,
// the other way round.
std::vector<long long> expectedOrder(const DateOrder& o, bool descending) {
  int j = 0;
  for (const DateOrder& other : dateOrders())
    if (other.table == o.table && other.order < o.order) ++j;
  std::vector<long long> out;
  for (long long r = 1; r <= kRecords; ++r) out.push_back(r);
  const auto key = [&](long long r) { return dateOf(static_cast<int>(r), j); };
  std::stable_sort(out.begin(), out.end(), [&](long long a, long long b) { return key(a) < key(b); });
  if (descending) std::reverse(out.begin(), out.end());
  return out;
}

// Every date order and direction of the session's database: the rows from
// the top, and found by their row (a header click with a record
// highlighted) with the rows around them.
void expectOrders(Database& db) {
  for (const DateOrder& o : dateOrders())
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(indexName(o) + (descending ? " down" : " up"));
      const std::vector<long long> want = expectedOrder(o, descending);
      WorkArea& a = db.open(std::string(o.table->name));
      a.setView(View{o.order, descending, "", {}});
      ASSERT_EQ(a.count(), kRecords);
      std::vector<long long> got;
      for (long long r = 0; r < kRecords; ++r) got.push_back(a.recnoAt(r));
      EXPECT_EQ(got, want);
      for (const long long p : {0LL, 24LL, 25LL, 31LL, 32LL, 50LL, kRecords - 1}) {
        a.refresh();  // no page of the view known
        ASSERT_EQ(a.rowOf(want[static_cast<std::size_t>(p)]), p) << "row " << p;
        for (long long r = std::max(0LL, p - 33); r < std::min<long long>(kRecords, p + 33); ++r)
          ASSERT_EQ(a.recnoAt(r), want[static_cast<std::size_t>(r)]) << "row " << r << " around " << p;
      }
    }
}

// A database of the step before: the same records as in a new one, written
// before the upgrade by plain SQL, come in the same order after it; and so
// do those another program writes into the upgraded one.
TEST_F(DateOrderTest, DatabaseOfTheStepBeforeGivesTheSameRowsAsANewOne) {
  const std::string inserts = insertsSql();
  // A new one.
  if (pg())
    store_->exec(inserts);
  else
    sqliteShell(*store_->file(), inserts);
  expectOrders(db());

  // One of the step before, with the records.
  const std::unique_ptr<Store> old = Store::make();
  if (pg()) {
    const int before = kPgDateOrderStep - 1;
    PgConnection conn(*old->conninfo());
    conn.exec("BEGIN");
    for (int step = 1; step <= before; ++step) applyPgSchemaStep(conn, step);
    conn.exec("CREATE TABLE rodo_schema_version (version integer NOT NULL); INSERT INTO rodo_schema_version VALUES (" +
              std::to_string(before) + ")");
    conn.exec(inserts);
    conn.exec("COMMIT");
  } else {
    const int before = kSqliteDateOrderStep - 1;
    RawDb raw(*old->file(), true);
    raw.exec("BEGIN");
    for (int step = 1; step <= before; ++step) applySchemaStep(raw.db, step);
    raw.exec("PRAGMA application_id = " + std::to_string(kApplicationId) +
             "; PRAGMA user_version = " + std::to_string(before));
    raw.exec(inserts);
    raw.exec("COMMIT");
  }
  {
    auto upgraded = old->open();
    expectOrders(*upgraded);
  }
  EXPECT_EQ(old->number(pg() ? "SELECT version FROM rodo_schema_version" : "PRAGMA user_version"),
            pg() ? latestPgSchemaVersion() : latestSchemaVersion());
  // The plain sqlite3 shell still reads the upgraded file whole (and wrote
  // the new one above).
  if (!pg()) {
    EXPECT_EQ(sqliteShell(*old->file(), "PRAGMA integrity_check;"), "ok\n");
  }
}

// A search that matches few records, in a date order: the matches in the
// order, empty dates first, also found by their row with the rows around
// them (PostgreSQL then takes the matches first and walks them).
TEST_F(DateOrderTest, FewMatchesOfASearchComeInTheDateOrder) {
  constexpr int kAll = 400;
  std::string inserts = "BEGIN;\n";
  struct Match {
    long long recno;
    std::optional<std::string> data, dataW;
  };
  std::vector<Match> matches;
  for (int i = 1; i <= kAll; ++i) {
    const bool match = i % 25 == 0 || i == 7;
    const std::optional<std::string> data = dateOf(i, 0), dataW = dateOf(i, 1);
    const auto literal = [](const std::optional<std::string>& d) { return d ? "'" + *d + "'" : std::string("NULL"); };
    inserts += "INSERT INTO RZP (NAZWISKO, DATA, DATA_W) VALUES ('" + std::string(match ? "Nowak" : "Kowalski") +
               "', " + literal(data) + ", " + literal(dataW) + ");\n";
    if (match) matches.push_back({i, data, dataW});
  }
  if (pg())
    store_->exec(inserts + "COMMIT;");
  else
    sqliteShell(*store_->file(), inserts + "COMMIT;");
  WorkArea& a = db().open("RZP");
  for (const int order : {2, 3})
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::to_string(order) + (descending ? " down" : " up"));
      std::vector<Match> sorted = matches;
      std::stable_sort(sorted.begin(), sorted.end(), [&](const Match& x, const Match& y) {
        return order == 2 ? x.data < y.data : x.dataW < y.dataW;
      });
      if (descending) std::reverse(sorted.begin(), sorted.end());
      std::vector<long long> want;
      for (const Match& m : sorted) want.push_back(m.recno);
      a.setView(View{order, descending, "nowak", {}});
      ASSERT_EQ(a.count(), static_cast<long long>(want.size()));
      std::vector<long long> got;
      for (long long r = 0; r < a.count(); ++r) got.push_back(a.recnoAt(r));
      EXPECT_EQ(got, want);
      for (std::size_t p = 0; p < want.size(); ++p) {
        a.refresh();
        ASSERT_EQ(a.rowOf(want[p]), static_cast<long long>(p));
        for (std::size_t r = 0; r < want.size(); ++r)
          ASSERT_EQ(a.recnoAt(static_cast<long long>(r)), want[r]) << "row " << r << " around " << p;
      }
    }
}

}  // namespace
}  // namespace rodo::data::testing
