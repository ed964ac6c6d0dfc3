// The PostgreSQL schema: the tables made once with the fields' kinds and
// limits, orders and searches on their indexes, the numbered upgrade, and
// schemas that are not this program's refused and left alone.
#include "pg_schema.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "catalog.h"
#include "order_sql.h"
#include "pg_connection.h"
#include "registers_schema.h"
#include "rodo/data/breach_handling.h"
#include "rodo/runtime/text.h"
#include "test_support.h"
#include "view_sql.h"

namespace rodo::data::testing {
namespace {

// A fresh database on the test server with nothing in it yet.
class PgStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testServer()) GTEST_SKIP() << "PostgreSQL: brak serwera testów (RODO_TEST_PG) - przypadek pominięty.";
    store_ = Store::make();
  }
  std::string conninfo() const { return *store_->conninfo(); }
  long long objects() const {
    return store_->number(
        "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
        "current_schema()");
  }
  void expectRefused(const std::string& fragment) {
    try {
      Database::openPostgres(conninfo());
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
  }
  std::unique_ptr<Store> store_;
};

class PgSchemaTest : public DataTest {
 protected:
  // The plan of a statement, all its lines.
  std::string plan(const std::string& sql) {
    RawPg raw(*store_->conninfo());
    raw.exec("SET enable_seqscan = off; SET enable_sort = off");
    PGresult* r = PQexec(raw.conn, ("EXPLAIN " + sql).c_str());
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) out = "BŁĄD: " + std::string(PQerrorMessage(raw.conn));
    for (int i = 0; i < PQntuples(r); ++i) out += std::string(PQgetvalue(r, i, 0)) + "\n";
    PQclear(r);
    return out;
  }
};

TEST_F(PgSchemaTest, EveryFieldIsAColumnOfItsKind) {
  EXPECT_EQ(store_->number("SELECT version FROM rodo_schema_version"), latestPgSchemaVersion());
  for (const tables::Table* t : catalog()) {
    const std::string table = foldName(t->name);
    const std::string where =
        "FROM information_schema.columns WHERE table_schema = current_schema() AND "
        "table_name = '" +
        table + "' AND column_name = ";
    EXPECT_EQ(store_->text("SELECT is_identity " + where + "'recno'"), "YES") << table;
    EXPECT_EQ(store_->text("SELECT data_type " + where + "'recno'"), "bigint") << table;
    for (const tables::Field& f : t->fields) {
      const std::string column = where + "'" + foldName(f.name) + "'";
      const std::string at = table + "." + std::string(f.name);
      std::string type = "text";
      if (f.kind == tables::Kind::Date) type = "date";
      if (f.kind == tables::Kind::Logical) type = "boolean";
      if (f.kind == tables::Kind::Text && f.limit > 0) type = "character varying";
      EXPECT_EQ(store_->text("SELECT data_type " + column), type) << at;
      EXPECT_EQ(store_->text("SELECT is_nullable " + column), f.kind == tables::Kind::Date ? "YES" : "NO") << at;
      if (type == "character varying") {
        EXPECT_EQ(store_->number("SELECT character_maximum_length " + column), f.limit) << at;
      }
      if (isTextKind(f.kind)) {
        EXPECT_EQ(store_->text("SELECT collation_name " + column), "C") << at;
      }
    }
  }
}

TEST_F(PgSchemaTest, OrdersAndSearchesUseTheirIndexes) {
  for (const tables::Table* t : catalog()) {
    const std::string table(t->name);
    for (int order = 1; order <= static_cast<int>(t->sortFields.size()); ++order) {
      const OrderKey key = orderKey(Dialect::Postgres, *t, order);
      const std::string by = " ORDER BY " + orderBySql(Dialect::Postgres, key, true);
      const std::string walk = plan("SELECT RECNO FROM " + table + by + " LIMIT 1");
      EXPECT_EQ(walk.find("Sort"), std::string::npos) << table << " order " << order << ":\n" << walk;
      // Past a record: one row-value comparison, or a date's pieces (its
      // own plan test: date_order_test.cpp).
      if (key.nullable) continue;
      const std::string e = key.key;
      const std::string seek = plan("SELECT RECNO FROM " + table + " WHERE (" + e + ", RECNO) > ((SELECT " + e +
                                    " FROM " + table + " WHERE RECNO = 1), 1)" + by + " LIMIT 1");
      EXPECT_NE(seek.find(foldName(table) + "_order" + std::to_string(order)), std::string::npos)
          << table << " order " << order << ":\n"
          << seek;
      EXPECT_EQ(seek.find("Sort"), std::string::npos) << seek;
    }
    for (std::string_view name : t->searchFields) {
      const std::string p =
          plan("SELECT RECNO FROM " + table + " WHERE " + pgSearchExpression(*tables::findField(*t, name)) +
               " = 'x' AND RECNO <> 0 ORDER BY RECNO LIMIT 1");
      EXPECT_NE(p.find(foldName(table) + "_key_" + foldName(name)), std::string::npos) << table << "." << name << ":\n"
                                                                                       << p;
    }
  }
}

// "Do zrobienia" reads the requests not answered by due date from their
// partial index, without sorting.
TEST_F(PgSchemaTest, OpenRequestsAreReadFromTheirIndex) {
  const std::string p =
      plan("SELECT RECNO, OSOBA, RODZAJ, TERMIN FROM RZO WHERE " + std::string(kPgOpenRequests) + " ORDER BY " +
           orderBySql(Dialect::Postgres, orderKey(Dialect::Postgres, *findTable("RZO"), 1), true) + " LIMIT 5");
  EXPECT_NE(p.find("rzo_open"), std::string::npos) << p;
  EXPECT_EQ(p.find("Sort"), std::string::npos) << p;
}

// The statement of a view with its parameters written in, for EXPLAIN.
std::string withParams(const std::string& sql, const Condition& c, int first) {
  std::string out = sql;
  for (int i = static_cast<int>(c.params.size()) - 1; i >= 0; --i) {
    const std::string mark = "$" + std::to_string(first + i);
    std::string literal = "'";
    for (const char ch : c.params[static_cast<std::size_t>(i)])
      literal += ch == '\'' ? std::string("''") : std::string(1, ch);
    literal += "'";
    for (std::size_t at; (at = out.find(mark)) != std::string::npos;) out.replace(at, mark.size(), literal);
  }
  return out;
}

TEST_F(PgSchemaTest, FindUsesItsTrigramIndexAndOrdersUseThePolishCollation) {
  EXPECT_EQ(store_->number("SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"), 1);
  // Copied from the server's ICU Polish collation, which the test server has.
  EXPECT_EQ(store_->text("SELECT collprovider FROM pg_collation WHERE collname = 'rodo_pl'"), "i");
  for (const tables::Table* t : catalog()) {
    const std::string table(t->name);
    const Condition c = viewCondition(Dialect::Postgres, *t, View{1, false, "abcd", {}}, 1);
    const std::string counted = plan(withParams("SELECT count(*) FROM " + table + " WHERE true" + c.sql, c, 1));
    EXPECT_NE(counted.find(foldName(table) + "_find"), std::string::npos) << table << ":\n" << counted;
    if (tables::findField(*t, t->sortFields[0])->kind == tables::Kind::Date) continue;
    const std::string e = pgSortExpression(*t, 1);
    EXPECT_NE(e.find("rodo_pl"), std::string::npos) << e;
    const std::string walk = plan("SELECT RECNO FROM " + table + " ORDER BY " + e + " DESC, RECNO DESC LIMIT 30");
    EXPECT_NE(walk.find(foldName(table) + "_order1"), std::string::npos) << table << ":\n" << walk;
  }
}

TEST_F(PgSchemaTest, IsCreatedOnceAndKeptOnReopening) {
  WorkArea& a = db().open("ZGODA");
  appendText(db(), a, "ZGODA", "Newsletter");
  db_.reset();
  const long long before = store_->number(
      "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
      "current_schema()");
  reopen();
  reopen();
  EXPECT_EQ(db().open("ZGODA").field("ZGODA"), Value("Newsletter"));
  EXPECT_EQ(store_->number("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                           "n.nspname = current_schema()"),
            before);
  EXPECT_EQ(store_->number("SELECT count(*) FROM ZGODA"), 1);
}

TEST_F(PgStoreTest, OlderSchemaIsUpgradedAndKeepsItsRecords) {
  {
    PgConnection conn(conninfo());
    conn.exec("BEGIN");
    applyPgSchemaStep(conn, 1);
    conn.exec(
        "CREATE TABLE rodo_schema_version (version integer NOT NULL); INSERT INTO rodo_schema_version "
        "VALUES (1)");
    conn.exec("INSERT INTO ZGODA (ZGODA, TRESC) VALUES ('Marketing  ', 'Treść'), ('Profilowanie', '')");
    conn.exec("INSERT INTO RZP (NAZWISKO, ZGODA, DATA) VALUES ('Kowalska', 'Marketing', '2023-05-04')");
    conn.exec("COMMIT");
  }
  {
    auto db = Database::openPostgres(conninfo());
    WorkArea& zgoda = db->open("ZGODA");
    EXPECT_EQ(zgoda.count(), 2);  // counts start from the records already there
    EXPECT_EQ(zgoda.field("TRESC"), Value("Treść"));
    EXPECT_TRUE(db->exists("ZGODA", "ZGODA = 'Marketing'", 0));
    WorkArea& rzp = db->open("RZP");
    EXPECT_EQ(rzp.field("DATA"), Value(Date::fromYmd(2023, 5, 4)));
    appendText(*db, rzp, "NAZWISKO", "Nowak");
    EXPECT_EQ(rzp.count(), 2);
  }
  EXPECT_EQ(store_->number("SELECT version FROM rodo_schema_version"), latestPgSchemaVersion());
  EXPECT_EQ(store_->number("SELECT count(*) FROM pg_indexes WHERE indexname = 'zgoda_key_zgoda'"), 1);
  EXPECT_EQ(store_->number("SELECT sum(n) FROM rodo_row_deltas WHERE tbl = 'RZP'"), 2);
}

// A schema of version 3 (byte order, no search) keeps every record and
// then finds and sorts them as a new one does.
TEST_F(PgStoreTest, VersionThreeSchemaGainsPolishOrderAndTheSearch) {
  {
    PgConnection conn(conninfo());
    conn.exec("BEGIN");
    for (int step = 1; step <= 3; ++step) applyPgSchemaStep(conn, step);
    conn.exec(
        "CREATE TABLE rodo_schema_version (version integer NOT NULL); INSERT INTO rodo_schema_version VALUES (3)");
    conn.exec(
        "INSERT INTO RZP (NAZWISKO, IMIE, ZRODLO) VALUES ('Zieliński', 'Jan', 'Sklep'), ('Łęcka', 'Ewa', 'Łódź'), "
        "('Dąbek', 'Ola', 'Sklep'), ('Dziedzic', 'Piotr', 'Poczta'), ('Ćwik', 'Anna', 'Łódź')");
    conn.exec("COMMIT");
  }
  auto db = Database::openPostgres(conninfo());
  WorkArea& rzp = db->open("RZP");
  EXPECT_EQ(rzp.count(), 5);
  const auto names = [&](View v) {
    rzp.setView(std::move(v));
    std::vector<std::string> out;
    for (rzp.goTop(); !rzp.atEnd(); rzp.skip(1)) out.push_back(rzp.field("NAZWISKO").asText());
    return out;
  };
  EXPECT_EQ(names(View{1, false, "", {}}),
            (std::vector<std::string>{"Ćwik", "Dąbek", "Dziedzic", "Łęcka", "Zieliński"}));
  EXPECT_EQ(names(View{1, true, "LODZ", {}}), (std::vector<std::string>{"Łęcka", "Ćwik"}));
  EXPECT_EQ(names(View{1, false, "sklep o", {}}), (std::vector<std::string>{"Dąbek"}));
  EXPECT_EQ(store_->number("SELECT version FROM rodo_schema_version"), latestPgSchemaVersion());
  EXPECT_EQ(store_->number("SELECT count(*) FROM pg_indexes WHERE indexname = 'rzp_find'"), 1);
}

// A schema of version 4 (the search, no host tables) keeps its breaches and
// gains the handling of breaches and the controller's data: a handling is
// stored for a breach already there and goes when another session deletes
// that breach with plain SQL.
TEST_F(PgStoreTest, VersionFourSchemaGainsTheHandlingOfBreaches) {
  {
    PgConnection conn(conninfo());
    conn.exec("BEGIN");
    for (int step = 1; step <= 4; ++step) applyPgSchemaStep(conn, step);
    conn.exec(
        "CREATE TABLE rodo_schema_version (version integer NOT NULL); INSERT INTO rodo_schema_version VALUES (4)");
    conn.exec(
        "INSERT INTO RNP (DATA, RODZAJ, OB_NAD, OB_OS) VALUES ('2024-03-01', 'Utrata laptopa', true, false), "
        "('2024-03-02', 'Błędna wysyłka', false, true)");
    conn.exec("COMMIT");
  }
  {
    auto db = Database::openPostgres(conninfo());
    WorkArea& rnp = db->open("RNP");
    EXPECT_EQ(rnp.count(), 2);
    rnp.setView(View{1, false, "wysylka", {}});
    ASSERT_EQ(rnp.count(), 1);
    rnp.goTo(rnp.recnoAt(0));
    EXPECT_EQ(rnp.field("RODZAJ"), Value("Błędna wysyłka"));
    BreachHandling h = readHandling(*db, 1);
    EXPECT_EQ(h.version, 0);
    h.handler = "Anna Nowak";
    ASSERT_EQ(saveHandling(*db, h), HandlingSave::Saved);
    EXPECT_EQ(readHandling(*db, 1).handler, "Anna Nowak");
  }
  EXPECT_EQ(store_->number("SELECT version FROM rodo_schema_version"), latestPgSchemaVersion());
  EXPECT_EQ(store_->number("SELECT count(*) FROM rodo_obsluga_naruszen"), 1);
  store_->exec("DELETE FROM RNP WHERE RECNO = 1");
  EXPECT_EQ(store_->number("SELECT count(*) FROM rodo_obsluga_naruszen"), 0);
  EXPECT_EQ(store_->number("SELECT count(*) FROM RNP"), 1);
}

// A schema of the version before the processor's and the requests'
// registers: its activities show the legal basis and the transfer empty,
// the search of RCP (made again) finds by old and new fields, also what plain
// SQL writes, and the new tables count and search their rows.
TEST_F(PgStoreTest, SchemaBeforeTheNewRegistersGainsThemAndTheActivitysLegalBasis) {
  const int before = kPgRegistersStep - 1;
  {
    PgConnection conn(conninfo());
    conn.exec("BEGIN");
    for (int step = 1; step <= before; ++step) applyPgSchemaStep(conn, step);
    conn.exec("CREATE TABLE rodo_schema_version (version integer NOT NULL); INSERT INTO rodo_schema_version VALUES (" +
              std::to_string(before) + ")");
    conn.exec(
        "INSERT INTO RCP (NAZWA, CEL, PRZE_OD) VALUES ('Kadry', 'Wynagrodzenia', '2024-01-31'), ('Łąki', "
        "'Dzierżawa', NULL)");
    conn.exec("COMMIT");
  }
  const auto names = [](WorkArea& a, const std::string& words) { return foundTexts(a, words, "NAZWA"); };
  {
    auto db = Database::openPostgres(conninfo());
    WorkArea& rcp = db->open("RCP");
    EXPECT_EQ(rcp.count(), 2);
    rcp.goTo(1);
    EXPECT_EQ(rcp.field("PRZE_OD"), Value(Date::fromYmd(2024, 1, 31)));
    for (const char* f : {"PODSTAWA", "PODST_UW", "PRZEKAZ", "PRZ_ZABEZ"}) EXPECT_EQ(rcp.field(f), Value("")) << f;
    EXPECT_EQ(names(rcp, "dzierzawa"), std::vector<std::string>{"Łąki"});
  }
  EXPECT_EQ(store_->number("SELECT version FROM rodo_schema_version"), latestPgSchemaVersion());
  store_->exec("UPDATE RCP SET PRZEKAZ = 'Chmura Sp., Kanada' WHERE RECNO = 1");
  store_->exec("INSERT INTO RZO (DATA, OSOBA, RODZAJ) VALUES ('2025-01-31', 'Żaneta Kęsik', 'dostęp')");
  store_->exec("INSERT INTO RKP (ADMIN, KATEGORIE) VALUES ('Żuraw sp. z o.o.', 'Księgowość')");
  {
    auto db = Database::openPostgres(conninfo());
    EXPECT_EQ(names(db->open("RCP"), "kanada"), std::vector<std::string>{"Kadry"});
    expectNewRegistersFindTheirRows(*db);
  }
  // The search index of RCP is of its fields now: the one the work areas
  // query with.
  EXPECT_EQ(
      store_->number("SELECT count(*) FROM pg_indexes WHERE indexname = 'rcp_find' AND indexdef LIKE '%przekaz%'"), 1);
}

TEST_F(PgStoreTest, NewerSchemaIsRefusedAndLeftAlone) {
  Database::openPostgres(conninfo());
  store_->exec("UPDATE rodo_schema_version SET version = " + std::to_string(latestPgSchemaVersion() + 1));
  expectRefused("nowszej wersji programu");
  EXPECT_EQ(store_->number("SELECT version FROM rodo_schema_version"), latestPgSchemaVersion() + 1);
}

TEST_F(PgStoreTest, TablesOfAnotherProgramAreRefusedAndLeftAlone) {
  store_->exec("CREATE TABLE rzp (pozycja integer)");
  expectRefused("innego programu");
  EXPECT_EQ(objects(), 1);
}

TEST_F(PgStoreTest, OtherTablesOfTheDatabaseAreLeftAlone) {
  store_->exec("CREATE TABLE faktury (nr integer); INSERT INTO faktury VALUES (7)");
  auto db = Database::openPostgres(conninfo());
  EXPECT_EQ(db->open("RZP").count(), 0);
  EXPECT_EQ(store_->number("SELECT nr FROM faktury"), 7);
}

TEST_F(PgStoreTest, WorkstationsStartingTogetherMakeTheSchemaOnce) {
  constexpr int kStations = 6;
  std::vector<std::string> failures(kStations);
  std::vector<std::thread> stations;
  for (int i = 0; i < kStations; ++i)
    stations.emplace_back([&, i] {
      try {
        Database::openPostgres(conninfo())->open("RCP");
      } catch (const std::exception& e) {
        failures[static_cast<std::size_t>(i)] = e.what();
      }
    });
  for (std::thread& t : stations) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(store_->number("SELECT count(*) FROM rodo_schema_version"), 1);
  EXPECT_EQ(store_->number("SELECT count(*) FROM rodo_row_deltas WHERE tbl = 'RCP'"), 1);
}

}  // namespace
}  // namespace rodo::data::testing
