#include "pg_schema.h"

#include <string_view>

#include "catalog.h"
#include "deadlines_schema.h"
#include "history_schema.h"
#include "registers_schema.h"
#include "rodo/runtime/value.h"
#include "view_sql.h"

namespace rodo::data {
namespace {

// Held inside the upgrade transaction, so that two workstations starting on
// an empty database do not both create the tables. Record lock keys are
// positive: a negative key never meets one.
constexpr long long kUpgradeLockKey = -0x524F444FLL;

// Step 1, the first schema: the six register tables, the client register and
// one index per sort field. Texts are never NULL and compare byte by byte
// (COLLATE "C", the same order as SQLite's); varchar(n) holds n characters,
// the input limit. An empty date is NULL and sorts first. Record numbers come
// from identity columns, so they are never given twice.
constexpr std::string_view kStep1 = R"sql(
CREATE TABLE RCP (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  NAZWA varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  CEL text COLLATE "C" NOT NULL DEFAULT '',
  PRZE_OD date,
  PRZE_DO date,
  KAT_OSOB varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  KAT_DANYCH text COLLATE "C" NOT NULL DEFAULT '',
  ZRODLO varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  P_USUN varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  WSP_ADM text COLLATE "C" NOT NULL DEFAULT '',
  POD_PRZ text COLLATE "C" NOT NULL DEFAULT '',
  KAT_ODB varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  SYSTEM varchar(100) COLLATE "C" NOT NULL DEFAULT '',
  OPIS_T text COLLATE "C" NOT NULL DEFAULT '',
  DPIA text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX RCP_ORDER1 ON RCP (NAZWA, RECNO);
CREATE INDEX RCP_ORDER2 ON RCP (coalesce(PRZE_OD, '-infinity'::date), RECNO);
CREATE INDEX RCP_ORDER3 ON RCP (coalesce(PRZE_DO, '-infinity'::date), RECNO);

CREATE TABLE RUP (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  NAZWISKO varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  IMIE varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  DATA date,
  UP_OD date,
  UP_DO date,
  ZAKRES text COLLATE "C" NOT NULL DEFAULT '',
  UZYTKOWNIK varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  STANOWISKO varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  UWAGI text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX RUP_ORDER1 ON RUP (NAZWISKO, RECNO);
CREATE INDEX RUP_ORDER2 ON RUP (coalesce(DATA, '-infinity'::date), RECNO);
CREATE INDEX RUP_ORDER3 ON RUP (coalesce(UP_OD, '-infinity'::date), RECNO);
CREATE INDEX RUP_ORDER4 ON RUP (coalesce(UP_DO, '-infinity'::date), RECNO);

CREATE TABLE RNP (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  DATA date,
  RODZAJ varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  OB_NAD boolean NOT NULL DEFAULT false,
  OB_OS boolean NOT NULL DEFAULT false,
  OPIS text COLLATE "C" NOT NULL DEFAULT '',
  ZAKRES text COLLATE "C" NOT NULL DEFAULT '',
  SKUTKI text COLLATE "C" NOT NULL DEFAULT '',
  AKCJA text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX RNP_ORDER1 ON RNP (coalesce(DATA, '-infinity'::date), RECNO);

CREATE TABLE RZP (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  DATA date,
  NAZWISKO varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  IMIE varchar(50) COLLATE "C" NOT NULL DEFAULT '',
  ZRODLO text COLLATE "C" NOT NULL DEFAULT '',
  ZGODA text COLLATE "C" NOT NULL DEFAULT '',
  DATA_W date,
  ZRODLO_W text COLLATE "C" NOT NULL DEFAULT '',
  POWOD_W text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX RZP_ORDER1 ON RZP (NAZWISKO, RECNO);
CREATE INDEX RZP_ORDER2 ON RZP (coalesce(DATA, '-infinity'::date), RECNO);
CREATE INDEX RZP_ORDER3 ON RZP (coalesce(DATA_W, '-infinity'::date), RECNO);

CREATE TABLE ZGODA (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  ZGODA varchar(25) COLLATE "C" NOT NULL DEFAULT '',
  TRESC text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX ZGODA_ORDER1 ON ZGODA (ZGODA, RECNO);

CREATE TABLE ZRODLO (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  ZRODLO varchar(50) COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX ZRODLO_ORDER1 ON ZRODLO (ZRODLO, RECNO);

CREATE TABLE KLIENCI (
  RECNO bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  NAZWA varchar(100) COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX KLIENCI_ORDER1 ON KLIENCI (NAZWA, RECNO);
)sql";

// Step 2: record counts, so that a browser learns the size of a large table
// without counting it; and the indexes of the equality searches (key tests,
// rename queries), which ignore trailing blanks; with the record number, so
// that the first match in record order is one seek. Counts are kept as rows of
// changes added by statement triggers (never one row updated by everybody,
// which would make every workstation's save wait for the others'); reading
// a count adds them up and now and then folds them into one row.
constexpr std::string_view kStep2Tables[] = {"RCP", "RUP", "RNP", "RZP", "ZGODA", "ZRODLO", "KLIENCI"};
constexpr std::string_view kStep2Searches[][2] = {
    {"RCP", "NAZWA"},   {"RZP", "ZRODLO"},    {"RZP", "ZGODA"},
    {"ZGODA", "ZGODA"}, {"ZRODLO", "ZRODLO"}, {"KLIENCI", "NAZWA"},
};

constexpr std::string_view kStep2Counts = R"sql(
CREATE TABLE rodo_row_deltas (tbl text COLLATE "C" NOT NULL, n bigint NOT NULL);
CREATE INDEX rodo_row_deltas_tbl ON rodo_row_deltas (tbl);
CREATE FUNCTION rodo_count_rows() RETURNS trigger LANGUAGE plpgsql SET search_path FROM CURRENT AS $body$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO rodo_row_deltas SELECT upper(TG_TABLE_NAME), count(*) FROM changed HAVING count(*) > 0;
  ELSIF TG_OP = 'DELETE' THEN
    INSERT INTO rodo_row_deltas SELECT upper(TG_TABLE_NAME), -count(*) FROM changed HAVING count(*) > 0;
  ELSE
    DELETE FROM rodo_row_deltas WHERE tbl = upper(TG_TABLE_NAME);
  END IF;
  RETURN NULL;
END
$body$;
)sql";

// And a notice to the other workstations' sessions whenever a statement
// changed a table (delivered when its transaction commits), so that their
// browsers drop what they read before without asking the server each time.
constexpr std::string_view kStep2Notices = R"sql(
CREATE FUNCTION rodo_notify_change() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  PERFORM pg_notify('rodo_zmiany', '');
  RETURN NULL;
END
$body$;
)sql";

std::string countSql(std::string_view table) {
  const std::string name(table);
  return "INSERT INTO rodo_row_deltas SELECT '" + name + "', count(*) FROM " + name + ";\n" + "CREATE TRIGGER " + name +
         "_COUNT_INS AFTER INSERT ON " + name +
         " REFERENCING NEW TABLE AS changed FOR EACH STATEMENT EXECUTE PROCEDURE rodo_count_rows();\n" +
         "CREATE TRIGGER " + name + "_COUNT_DEL AFTER DELETE ON " + name +
         " REFERENCING OLD TABLE AS changed FOR EACH STATEMENT EXECUTE PROCEDURE rodo_count_rows();\n" +
         "CREATE TRIGGER " + name + "_COUNT_TRUNC AFTER TRUNCATE ON " + name +
         " FOR EACH STATEMENT EXECUTE PROCEDURE rodo_count_rows();\n";
}

std::string firstNoticeSql(std::string_view table) {
  const std::string name(table);
  return "CREATE TRIGGER " + name + "_CHANGED AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + name +
         " FOR EACH STATEMENT EXECUTE PROCEDURE rodo_notify_change();\n";
}

std::string step2() {
  std::string sql(kStep2Counts);
  sql += kStep2Notices;
  for (std::string_view t : kStep2Tables) sql += countSql(t) + firstNoticeSql(t);
  for (const auto& s : kStep2Searches) {
    const std::string table(s[0]), field(s[1]);
    sql +=
        "CREATE INDEX " + table + "_KEY_" + field + " ON " + table + " (rtrim(" + field + ", E' \\t\\r\\n'), RECNO);\n";
  }
  return sql;
}

// Step 3: the change notice once per transaction instead of once per
// statement. A save that rewrites many records one statement at a time (a
// rename) paid the trigger for every one; now the first statement of a
// transaction that changes a table raises the notice and marks the
// transaction (a transaction-local setting), and the trigger does not run
// again in it. A savepoint rolled back takes the mark away together with the
// notice it raised, so a later change raises it again; any other writer (a
// plain SQL tool) still raises it in every transaction that changes a table.
constexpr std::string_view kStep3Notices = R"sql(
CREATE OR REPLACE FUNCTION rodo_notify_change() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  PERFORM pg_notify('rodo_zmiany', '');
  PERFORM set_config('rodo.notice_raised', 'on', true);
  RETURN NULL;
END
$body$;
)sql";

std::string noticeSql(std::string_view table) {
  const std::string name(table);
  return "CREATE TRIGGER " + name + "_CHANGED AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + name +
         " FOR EACH STATEMENT WHEN (current_setting('rodo.notice_raised', true) IS DISTINCT FROM 'on') "
         "EXECUTE PROCEDURE rodo_notify_change();\n";
}

std::string step3() {
  std::string sql(kStep3Notices);
  for (std::string_view t : kStep2Tables) {
    const std::string name(t);
    sql += "DROP TRIGGER " + name + "_CHANGED ON " + name + ";\n" + noticeSql(name);
  }
  return sql;
}

// Step 4: Polish order and the search.
// - The collation rodo_pl of this schema, copied once from the server's:
//   ICU's Polish ("pl-x-icu", which Debian's server has) where the server
//   was built with ICU; else the C library's Polish locale; else "C" (byte
//   order: Polish letters after z), when the server has neither. The sort
//   indexes and every ORDER BY name rodo_pl, so they agree whatever it is.
//   (After an ICU upgrade of the server, the server asks for these indexes
//   to be rebuilt: REINDEX.)
// - The text sort fields indexed in that collation instead of byte order.
// - Each table's search: a trigram (pg_trgm) GIN index on the folded text of
//   its findFields, joined by a newline, which LIKE '%word%' uses. The
//   extension is created when missing, which a database's owner may do (it
//   is trusted); when it is refused (or cannot be used), the step goes on
//   without the indexes and the search still works, reading the table.
// The searched fields are those the tables had then (firstSearches): a later
// step that changes them makes that table's index again.
constexpr std::string_view kStep4Orders[][2] = {
    {"RCP", "NAZWA"},   {"RUP", "NAZWISKO"},  {"RZP", "NAZWISKO"},
    {"ZGODA", "ZGODA"}, {"ZRODLO", "ZRODLO"}, {"KLIENCI", "NAZWA"},
};

std::string quotedIdentifier(const std::string& name) {
  std::string out = "\"";
  for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

void step4(PgConnection& conn) {
  PgRows found = conn.run(
      "SELECT collname FROM pg_catalog.pg_collation WHERE collname IN ('pl-x-icu', 'pl_PL.utf8', 'pl_PL.UTF-8') AND "
      "collencoding IN (-1, pg_catalog.pg_char_to_encoding('UTF8')) ORDER BY collname <> 'pl-x-icu', collname LIMIT 1");
  const std::string from = found.size() > 0 ? found.text(0, 0) : "C";
  std::string sql = "CREATE COLLATION rodo_pl FROM " + quotedIdentifier(from) + ";\n";
  for (const auto& o : kStep4Orders) {
    const std::string table(o[0]), field(o[1]);
    sql += "DROP INDEX " + table + "_ORDER1;\n";
    sql += "CREATE INDEX " + table + "_ORDER1 ON " + table + " ((" + field + " COLLATE rodo_pl), RECNO);\n";
  }
  conn.exec(sql);
  makePgSearchIndexes(conn, firstSearches());
}

[[noreturn]] void refuse(PgConnection& conn, const std::string& why) {
  throw Error("Baza danych " + conn.describe() + " " + why);
}

// The version recorded in the current schema; -1 when there is no version
// table (an empty schema, or one of another program).
int recordedVersion(PgConnection& conn) {
  PgRows r = conn.run(
      "SELECT current_schema() IS NOT NULL, EXISTS (SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = "
      "current_schema() AND tablename = 'rodo_schema_version')");
  if (r.text(0, 0) != "t")
    refuse(conn, "nie ma schematu, w którym można utworzyć tabele (sprawdź search_path użytkownika).");
  if (r.text(0, 1) != "t") return -1;
  PgRows v = conn.run("SELECT max(version) FROM rodo_schema_version");
  return v.isNull(0, 0) ? 0 : static_cast<int>(v.integer(0, 0));
}

}  // namespace

std::string pgCountAndNoticeSql(std::string_view table) { return countSql(table) + noticeSql(table); }

void makePgSearchIndexes(PgConnection& conn, std::span<const SearchedFields> searches) {
  conn.exec("SAVEPOINT rodo_trgm");
  try {
    conn.exec("CREATE EXTENSION IF NOT EXISTS pg_trgm");
    PgRows where = conn.run(
        "SELECT n.nspname FROM pg_catalog.pg_extension e JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace "
        "WHERE e.extname = 'pg_trgm'");
    const std::string ops = quotedIdentifier(where.text(0, 0)) + ".gin_trgm_ops";
    std::string indexes;
    for (const SearchedFields& s : searches) {
      const std::string table(s.table);
      indexes += "CREATE INDEX " + table + "_FIND ON " + table + " USING gin ((" +
                 findTextSql(Dialect::Postgres, s.fields) + ") " + ops + ");\n";
    }
    conn.exec(indexes);
    conn.exec("RELEASE SAVEPOINT rodo_trgm");
  } catch (const Error&) {
    if (conn.lost()) throw;
    conn.exec("ROLLBACK TO SAVEPOINT rodo_trgm");
  }
}

int latestPgSchemaVersion() { return kPgDateOrderStep; }

void applyPgSchemaStep(PgConnection& conn, int step) {
  switch (step) {
    case 1:
      conn.exec(std::string(kStep1));
      break;
    case 2:
      conn.exec(step2());
      break;
    case 3:
      conn.exec(step3());
      break;
    case 4:
      step4(conn);
      break;
    case 5:  // the handling of breaches and the controller's data
      applyPgDeadlinesStep(conn);
      break;
    case 6:  // the history of changes
      conn.exec(std::string(pgHistoryStep()));
      break;
    case kPgRegistersStep:  // the processor's and the requests' registers, the activity's legal basis
      applyPgRegistersStep(conn);
      break;
    case kPgDateOrderStep:  // the date orders indexed on the dates themselves
      conn.exec(pgDateOrderStep());
      break;
    default:
      throw Error("Nieznany krok aktualizacji bazy danych: " + std::to_string(step) + ".");
  }
}

void upgradePgSchema(PgConnection& conn) {
  auto check = [&](int version) {
    if (version > latestPgSchemaVersion())
      refuse(conn, "pochodzi z nowszej wersji programu (wersja " + std::to_string(version) +
                       "). Zainstaluj nowszą wersję programu.");
  };
  int version = recordedVersion(conn);
  check(version);
  if (version == latestPgSchemaVersion()) return;

  conn.exec("BEGIN");
  try {
    conn.run("SELECT pg_advisory_xact_lock($1)", {std::to_string(kUpgradeLockKey)});
    version = recordedVersion(conn);  // another workstation may have done it meanwhile
    check(version);
    if (version < 0) {
      // No version table: the tables must not exist either, or they belong to
      // another program.
      std::string names;
      for (const tables::Table* t : catalog())
        names += std::string(names.empty() ? "'" : ", '") + std::string(t->name) + "'";
      PgRows taken = conn.run(
          "SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
          "WHERE n.nspname = current_schema() AND (upper(c.relname) IN (" +
          names + ") OR c.relname LIKE 'rodo\\_%')");
      if (taken.integer(0, 0) > 0)
        refuse(conn,
               "zawiera już tabele o nazwach tabel rejestrów, które należą do innego programu. Użyj "
               "osobnej bazy danych albo osobnego schematu.");
      conn.exec(
          "CREATE TABLE rodo_schema_version (version integer NOT NULL); INSERT INTO rodo_schema_version "
          "VALUES (0)");
      version = 0;
    }
    for (int step = version + 1; step <= latestPgSchemaVersion(); ++step) applyPgSchemaStep(conn, step);
    conn.run("UPDATE rodo_schema_version SET version = $1", {std::to_string(latestPgSchemaVersion())});
    if (conn.exec("COMMIT") != "COMMIT")
      throw Error("Nie udało się utworzyć tabel bazy danych " + conn.describe() + ".");
  } catch (...) {
    if (!conn.lost()) {
      try {
        conn.exec("ROLLBACK");
      } catch (const Error&) {
      }
    }
    throw;
  }
}

std::string pgSortExpression(const tables::Table& table, int order) {
  if (order <= 0) return "RECNO";
  const tables::Field* f = tables::findField(table, table.sortFields[static_cast<std::size_t>(order - 1)]);
  const std::string name(f->name);
  if (f->kind == tables::Kind::Date) return name;
  return "(" + name + " COLLATE rodo_pl)";
}

std::string pgSearchExpression(const tables::Field& field) {
  const std::string name(field.name);
  if (isTextKind(field.kind)) return "rtrim(" + name + ", E' \\t\\r\\n')";
  return name;
}

}  // namespace rodo::data
