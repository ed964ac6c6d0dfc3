#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace rodo::data::testing {

EngineKind engineUnderTest() {
  const char* e = std::getenv("RODO_TEST_ENGINE");
  return e && std::strcmp(e, "pg") == 0 ? EngineKind::Postgres : EngineKind::Sqlite;
}

std::optional<std::string> testServer() {
  const char* c = std::getenv("RODO_TEST_PG");
  if (!c || !*c) return std::nullopt;
  return std::string(c);
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "rodo-data-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

namespace {

class SqliteStore final : public Store {
 public:
  SqliteStore() : file_(dir_.file("rejestry.db")) {}
  std::unique_ptr<Database> open(OpenOptions options) const override { return Database::openSqlite(file_, options); }
  std::optional<std::filesystem::path> file() const override { return file_; }
  long long number(const std::string& sql) const override { return RawDb(file_).number(sql); }
  std::string text(const std::string& sql) const override { return RawDb(file_).text(sql); }
  void exec(const std::string& sql) const override { RawDb(file_).exec(sql); }

 private:
  TempDir dir_;
  std::filesystem::path file_;
};

// A database of its own on the test server, dropped afterwards (with any
// session a test left behind).
class PgStore final : public Store {
 public:
  explicit PgStore(const std::string& server) : server_(server) {
    static std::atomic<int> made{0};
    name_ = "rodo_t_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    RawPg(server_).exec("CREATE DATABASE " + name_);
    conninfo_ = server_ + " dbname=" + name_;
  }
  ~PgStore() override {
    raw_.reset();
    try {
      RawPg(server_).exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "could not drop " << name_ << ": " << e.what();
    }
  }
  std::unique_ptr<Database> open(OpenOptions options) const override {
    return Database::openPostgres(conninfo_, options);
  }
  std::optional<std::string> conninfo() const override { return conninfo_; }
  long long number(const std::string& sql) const override { return raw().number(sql); }
  std::string text(const std::string& sql) const override { return raw().text(sql); }
  void exec(const std::string& sql) const override { raw().exec(sql); }

 private:
  RawPg& raw() const {
    if (!raw_) raw_ = std::make_unique<RawPg>(conninfo_);
    return *raw_;
  }
  std::string server_, name_, conninfo_;
  mutable std::unique_ptr<RawPg> raw_;
};

}  // namespace

std::unique_ptr<Store> Store::make() {
  if (engineUnderTest() == EngineKind::Sqlite) return std::make_unique<SqliteStore>();
  const auto server = testServer();
  if (!server) return nullptr;
  return std::make_unique<PgStore>(*server);
}

void DataTest::SetUp() {
  if (pg() && !testServer())
    GTEST_SKIP() << "PostgreSQL: brak serwera testów (zmienna RODO_TEST_PG nie jest ustawiona; scripts/test.sh "
                    "uruchamia go sam) - przypadek pominięty, nie zaliczony.";
  store_ = Store::make();
  db_ = store_->open();
}

void DataTest::reopen() {
  db_.reset();
  db_ = store_->open();
}

long long appendText(Database& db, WorkArea& area, const std::string& field, const std::string& value) {
  const long long recno = area.append();
  EXPECT_TRUE(db.tryLock(area.table(), recno));
  area.setField(field, Value(value));
  db.unlock(area.table(), recno);
  return recno;
}

void fillSources(Database& db, long long n) {
  WorkArea& a = db.open("ZRODLO");
  Database::Transaction t(db);
  for (long long i = n; i >= 1; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "Źródło %05lld", i);
    appendText(db, a, "ZRODLO", name);
  }
  t.commit();
  db.close(a.number());
}

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s.substr(0, 40)) out += c < 0x20 ? '?' : static_cast<char>(c);
  return s.size() > 40 ? out + "...(" + std::to_string(s.size()) + ")" : out;
}

RawDb::RawDb(const std::filesystem::path& file, bool create) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) throw std::runtime_error("open failed");
}

RawDb::~RawDb() { sqlite3_close(db); }

long long RawDb::number(const std::string& sql) const {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  const long long n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  return n;
}

std::string RawDb::text(const std::string& sql) const {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  std::string out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return out;
}

void RawDb::exec(const std::string& sql) const {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string m = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(m);
  }
}

namespace {

PGresult* runRaw(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType s = PQresultStatus(r);
  if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
    std::string m = PQerrorMessage(conn);
    PQclear(r);
    throw std::runtime_error(sql.substr(0, 80) + ": " + m);
  }
  return r;
}

}  // namespace

RawPg::RawPg(const std::string& conninfo) : conn(PQconnectdb(conninfo.c_str())) {
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string m = PQerrorMessage(conn);
    PQfinish(conn);
    conn = nullptr;
    throw std::runtime_error("connect: " + m);
  }
  PQsetClientEncoding(conn, "UTF8");
  PQclear(runRaw(conn, "SET DateStyle = 'ISO, YMD'"));
}

RawPg::~RawPg() {
  if (conn) PQfinish(conn);
}

long long RawPg::number(const std::string& sql) const {
  PGresult* r = runRaw(conn, sql);
  const long long n = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10) : -1;
  PQclear(r);
  return n;
}

std::string RawPg::text(const std::string& sql) const {
  PGresult* r = runRaw(conn, sql);
  std::string out = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  return out;
}

void RawPg::exec(const std::string& sql) const { PQclear(runRaw(conn, sql)); }

}  // namespace rodo::data::testing
