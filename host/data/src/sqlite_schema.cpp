#include "sqlite_schema.h"

#include <string_view>

#include "catalog.h"
#include "deadlines_schema.h"
#include "history_schema.h"
#include "registers_schema.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "view_sql.h"

namespace rodo::data {
namespace {

void exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) throw Error("Nie można utworzyć tabel bazy danych: " + std::string(sqlite3_errmsg(db)) + ".");
}

long long pragmaNumber(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  long long n = 0;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      n = sqlite3_column_int64(stmt, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    if ((rc & 0xFF) == SQLITE_NOTADB) throw Error("Plik nie jest bazą danych.");
    throw Error("Nie można odczytać bazy danych: " + std::string(sqlite3_errmsg(db)) + ".");
  }
  return n;
}

// Step 1, the first schema: the six register tables, the client register and
// one index per sort field. Texts are never NULL; an empty date is NULL;
// logicals are 0 or 1. Record numbers are never reused (AUTOINCREMENT), so a
// number kept by a browser or a lock never comes to mean another record.
constexpr std::string_view kStep1 = R"sql(
CREATE TABLE RCP (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  NAZWA TEXT NOT NULL DEFAULT '',
  CEL TEXT NOT NULL DEFAULT '',
  PRZE_OD TEXT CHECK (PRZE_OD IS NULL OR PRZE_OD GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  PRZE_DO TEXT CHECK (PRZE_DO IS NULL OR PRZE_DO GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  KAT_OSOB TEXT NOT NULL DEFAULT '',
  KAT_DANYCH TEXT NOT NULL DEFAULT '',
  ZRODLO TEXT NOT NULL DEFAULT '',
  P_USUN TEXT NOT NULL DEFAULT '',
  WSP_ADM TEXT NOT NULL DEFAULT '',
  POD_PRZ TEXT NOT NULL DEFAULT '',
  KAT_ODB TEXT NOT NULL DEFAULT '',
  SYSTEM TEXT NOT NULL DEFAULT '',
  OPIS_T TEXT NOT NULL DEFAULT '',
  DPIA TEXT NOT NULL DEFAULT ''
);
CREATE INDEX RCP_ORDER1 ON RCP (NAZWA, RECNO);
CREATE INDEX RCP_ORDER2 ON RCP (ifnull(PRZE_OD, ''), RECNO);
CREATE INDEX RCP_ORDER3 ON RCP (ifnull(PRZE_DO, ''), RECNO);

CREATE TABLE RUP (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  NAZWISKO TEXT NOT NULL DEFAULT '',
  IMIE TEXT NOT NULL DEFAULT '',
  DATA TEXT CHECK (DATA IS NULL OR DATA GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  UP_OD TEXT CHECK (UP_OD IS NULL OR UP_OD GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  UP_DO TEXT CHECK (UP_DO IS NULL OR UP_DO GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  ZAKRES TEXT NOT NULL DEFAULT '',
  UZYTKOWNIK TEXT NOT NULL DEFAULT '',
  STANOWISKO TEXT NOT NULL DEFAULT '',
  UWAGI TEXT NOT NULL DEFAULT ''
);
CREATE INDEX RUP_ORDER1 ON RUP (NAZWISKO, RECNO);
CREATE INDEX RUP_ORDER2 ON RUP (ifnull(DATA, ''), RECNO);
CREATE INDEX RUP_ORDER3 ON RUP (ifnull(UP_OD, ''), RECNO);
CREATE INDEX RUP_ORDER4 ON RUP (ifnull(UP_DO, ''), RECNO);

CREATE TABLE RNP (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  DATA TEXT CHECK (DATA IS NULL OR DATA GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  RODZAJ TEXT NOT NULL DEFAULT '',
  OB_NAD INTEGER NOT NULL DEFAULT 0 CHECK (OB_NAD IN (0, 1)),
  OB_OS INTEGER NOT NULL DEFAULT 0 CHECK (OB_OS IN (0, 1)),
  OPIS TEXT NOT NULL DEFAULT '',
  ZAKRES TEXT NOT NULL DEFAULT '',
  SKUTKI TEXT NOT NULL DEFAULT '',
  AKCJA TEXT NOT NULL DEFAULT ''
);
CREATE INDEX RNP_ORDER1 ON RNP (ifnull(DATA, ''), RECNO);

CREATE TABLE RZP (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  DATA TEXT CHECK (DATA IS NULL OR DATA GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  NAZWISKO TEXT NOT NULL DEFAULT '',
  IMIE TEXT NOT NULL DEFAULT '',
  ZRODLO TEXT NOT NULL DEFAULT '',
  ZGODA TEXT NOT NULL DEFAULT '',
  DATA_W TEXT CHECK (DATA_W IS NULL OR DATA_W GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  ZRODLO_W TEXT NOT NULL DEFAULT '',
  POWOD_W TEXT NOT NULL DEFAULT ''
);
CREATE INDEX RZP_ORDER1 ON RZP (NAZWISKO, RECNO);
CREATE INDEX RZP_ORDER2 ON RZP (ifnull(DATA, ''), RECNO);
CREATE INDEX RZP_ORDER3 ON RZP (ifnull(DATA_W, ''), RECNO);

CREATE TABLE ZGODA (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  ZGODA TEXT NOT NULL DEFAULT '',
  TRESC TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ZGODA_ORDER1 ON ZGODA (ZGODA, RECNO);

CREATE TABLE ZRODLO (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  ZRODLO TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ZRODLO_ORDER1 ON ZRODLO (ZRODLO, RECNO);

CREATE TABLE KLIENCI (
  RECNO INTEGER PRIMARY KEY AUTOINCREMENT,
  NAZWA TEXT NOT NULL DEFAULT ''
);
CREATE INDEX KLIENCI_ORDER1 ON KLIENCI (NAZWA, RECNO);
)sql";

// Step 2: record counts kept by triggers, so that a browser learns the size
// of a large table without counting it; and the indexes of the equality
// searches (key tests, rename queries), which ignore trailing blanks.
constexpr std::string_view kStep2Tables[] = {"RCP", "RUP", "RNP", "RZP", "ZGODA", "ZRODLO", "KLIENCI"};
constexpr std::string_view kStep2Searches[][2] = {
    {"RCP", "NAZWA"},   {"RZP", "ZRODLO"},    {"RZP", "ZGODA"},
    {"ZGODA", "ZGODA"}, {"ZRODLO", "ZRODLO"}, {"KLIENCI", "NAZWA"},
};

std::string step2() {
  std::string sql = "CREATE TABLE rodo_row_counts (tbl TEXT PRIMARY KEY, n INTEGER NOT NULL) WITHOUT ROWID;\n";
  for (std::string_view t : kStep2Tables) sql += sqliteRowCountSql(t);
  for (const auto& s : kStep2Searches) {
    const std::string table(s[0]), field(s[1]);
    sql +=
        "CREATE INDEX " + table + "_KEY_" + field + " ON " + table + " (rtrim(" + field + ", char(32, 9, 13, 10)));\n";
  }
  return sql;
}

// Step 3: Polish order and the search.
// - The text sort fields are indexed on their Polish sort key (built-in
//   functions only: the plain sqlite3 shell must still write these tables)
//   instead of their bytes.
// - Each table's search: an FTS5 table with the trigram tokenizer over the
//   folded text of its findFields, joined by a newline. Its content is a
//   view computing that text from the register's own row (external
//   content): no second copy of personal data is kept, the index is kept
//   by triggers in plain SQL (so that another program's writes keep it
//   right too), and FTS5's integrity check compares the index with the
//   rows themselves. Filled here for the records already there.
// The searched fields are those the tables had then: a later step that
// changes them makes that table's search again (sqliteSearchSql).
constexpr std::string_view kStep3Orders[][2] = {
    {"RCP", "NAZWA"},   {"RUP", "NAZWISKO"},  {"RZP", "NAZWISKO"},
    {"ZGODA", "ZGODA"}, {"ZRODLO", "ZRODLO"}, {"KLIENCI", "NAZWA"},
};

std::string step3() {
  std::string sql;
  for (const auto& o : kStep3Orders) {
    const std::string table(o[0]), field(o[1]);
    sql += "DROP INDEX " + table + "_ORDER1;\n";
    sql += "CREATE INDEX " + table + "_ORDER1 ON " + table + " (" + sqlitePolishKey(field) + ", RECNO);\n";
  }
  for (const SearchedFields& f : firstSearches()) sql += sqliteSearchSql(f);
  return sql;
}

}  // namespace

std::string sqliteSearchSql(const SearchedFields& searched) {
  const std::string table(searched.table), fts = table + "_FIND", text = table + "_FIND_TEXT";
  const auto folded = [&](std::string_view row) { return findTextSql(Dialect::Sqlite, searched.fields, row); };
  std::string columns = "RECNO";
  for (std::string_view f : searched.fields) columns += ", " + std::string(f);
  const std::string removeOld =
      "INSERT INTO " + fts + " (" + fts + ", rowid, TEKST) VALUES ('delete', OLD.RECNO, " + folded("OLD.") + ");";
  const std::string addNew = "INSERT INTO " + fts + " (rowid, TEKST) VALUES (NEW.RECNO, " + folded("NEW.") + ");";
  std::string sql = "CREATE VIEW " + text + " AS SELECT RECNO, " + folded("") + " AS TEKST FROM " + table + ";\n";
  sql += "CREATE VIRTUAL TABLE " + fts + " USING fts5(TEKST, content='" + text +
         "', content_rowid='RECNO', tokenize='trigram case_sensitive 1');\n";
  sql += "INSERT INTO " + fts + " (" + fts + ") VALUES ('rebuild');\n";
  sql += "CREATE TRIGGER " + fts + "_INS AFTER INSERT ON " + table + " BEGIN " + addNew + " END;\n";
  sql += "CREATE TRIGGER " + fts + "_DEL AFTER DELETE ON " + table + " BEGIN " + removeOld + " END;\n";
  sql += "CREATE TRIGGER " + fts + "_UPD AFTER UPDATE OF " + columns + " ON " + table + " BEGIN " + removeOld + " " +
         addNew + " END;\n";
  return sql;
}

std::string sqliteDropSearchSql(std::string_view table) {
  const std::string fts = std::string(table) + "_FIND";
  return "DROP TRIGGER " + fts + "_INS;\nDROP TRIGGER " + fts + "_DEL;\nDROP TRIGGER " + fts + "_UPD;\nDROP TABLE " +
         fts + ";\nDROP VIEW " + std::string(table) + "_FIND_TEXT;\n";
}

std::string sqliteRowCountSql(std::string_view table) {
  const std::string name(table);
  return "INSERT INTO rodo_row_counts VALUES ('" + name + "', (SELECT count(*) FROM " + name + "));\n" +
         "CREATE TRIGGER " + name + "_COUNT_INS AFTER INSERT ON " + name +
         " BEGIN UPDATE rodo_row_counts SET n = n + 1 WHERE tbl = '" + name + "'; END;\n" + "CREATE TRIGGER " + name +
         "_COUNT_DEL AFTER DELETE ON " + name + " BEGIN UPDATE rodo_row_counts SET n = n - 1 WHERE tbl = '" + name +
         "'; END;\n";
}

int latestSchemaVersion() { return kSqliteDateOrderStep; }

void applySchemaStep(sqlite3* db, int step) {
  switch (step) {
    case 1:
      exec(db, std::string(kStep1));
      break;
    case 2:
      exec(db, step2());
      break;
    case 3:
      exec(db, step3());
      break;
    case 4:  // the handling of breaches and the controller's data
      applySqliteDeadlinesStep(db);
      break;
    case 5:  // the history of changes
      exec(db, std::string(sqliteHistoryStep()));
      break;
    case kSqliteRegistersStep:  // the processor's and the requests' registers, the activity's legal basis
      exec(db, sqliteRegistersStep());
      break;
    case kSqliteDateOrderStep:  // the date orders indexed on the dates themselves
      exec(db, sqliteDateOrderStep());
      break;
    default:
      throw Error("Nieznany krok aktualizacji bazy danych: " + std::to_string(step) + ".");
  }
}

int acceptedVersion(sqlite3* db, const std::filesystem::path& file) {
  // One snapshot for the three reads: another process may be making the
  // schema meanwhile.
  if (sqlite3_get_autocommit(db)) {
    exec(db, "BEGIN");
    try {
      const int version = acceptedVersion(db, file);
      exec(db, "COMMIT");
      return version;
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  const std::string where = quote(file.string());
  const long long version = pragmaNumber(db, "PRAGMA user_version");
  if (version > latestSchemaVersion())
    throw Error("Baza danych " + where + " pochodzi z nowszej wersji programu (wersja " + std::to_string(version) +
                "). Zainstaluj nowszą wersję programu.");
  const long long app = pragmaNumber(db, "PRAGMA application_id");
  const bool empty = pragmaNumber(db, "SELECT count(*) FROM sqlite_schema") == 0;
  if ((version == 0 && !empty) || (app != kApplicationId && !(version == 0 && app == 0)))
    throw Error("Plik " + where + " jest bazą danych innego programu.");
  return static_cast<int>(version);
}

void upgradeSchema(sqlite3* db, const std::filesystem::path& file) {
  if (acceptedVersion(db, file) == latestSchemaVersion()) return;

  // Another copy of the program may be upgrading the same file: decide again
  // inside the write transaction.
  exec(db, "BEGIN IMMEDIATE");
  try {
    const int version = acceptedVersion(db, file);
    for (int step = version + 1; step <= latestSchemaVersion(); ++step) applySchemaStep(db, step);
    exec(db, "PRAGMA application_id = " + std::to_string(kApplicationId));
    exec(db, "PRAGMA user_version = " + std::to_string(latestSchemaVersion()));
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::string sortExpression(const tables::Table& table, int order) {
  if (order <= 0) return "RECNO";
  const tables::Field* f = tables::findField(table, table.sortFields[static_cast<std::size_t>(order - 1)]);
  const std::string name(f->name);
  if (f->kind == tables::Kind::Date) return name;
  return sqlitePolishKey(name);
}

std::string searchExpression(const tables::Field& field) {
  const std::string name(field.name);
  if (isTextKind(field.kind)) return "rtrim(" + name + ", char(32, 9, 13, 10))";
  return name;
}

}  // namespace rodo::data
