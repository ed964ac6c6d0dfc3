/*
 * Gives the data layer's tests one fixture over two engines. An environment variable picks the
 * engine, Store::make() builds a fresh store for it, and DataTest::SetUp() opens the session a
 * test works through; the store's plain SQL goes around that session on a raw connection. The free
 * functions fill, read and search work areas, or run code in a forked child whose output comes
 * back through a pipe.
 */
#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace rodo::data::testing {

EngineKind engineUnderTest() {
  const char* e = std::getenv("RODO_TEST_ENGINE");
  // Only the exact value "pg" selects PostgreSQL; unset or anything else means SQLite.
  return e && std::strcmp(e, "pg") == 0 ? EngineKind::Postgres : EngineKind::Sqlite;
}

TempDir::TempDir() {
  // mkdtemp writes the final name over the X's, so it needs a writable string of its own.
  std::string templ = (std::filesystem::temp_directory_path() / "rodo-data-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken write permission from this folder, and its entries could then not be
  // removed. Both calls report through ec, since a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

namespace {

class SqliteStore final : public Store {
 public:
  // Relies on dir_ being declared before file_: the folder must exist before a path in it is
  // built.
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

class PgStore final : public Store {
 public:
  explicit PgStore(const std::string& server) : database_(server, "rodo_t") {}
  std::unique_ptr<Database> open(OpenOptions options) const override {
    return Database::openPostgres(database_.conninfo(), options);
  }
  std::optional<std::string> conninfo() const override { return database_.conninfo(); }
  long long number(const std::string& sql) const override { return raw().number(sql); }
  std::string text(const std::string& sql) const override { return raw().text(sql); }
  void exec(const std::string& sql) const override { raw().exec(sql); }

 private:
  RawPg& raw() const {
    // Connects at the first plain SQL call and keeps that connection for later ones, unlike
    // SqliteStore, which opens a RawDb per call.
    if (!raw_) raw_ = std::make_unique<RawPg>(database_.conninfo());
    return *raw_;
  }
  rodo::test::PgTestDatabase database_;
  mutable std::unique_ptr<RawPg> raw_;  // closed before the database is dropped
};

}  // namespace

std::unique_ptr<Store> Store::make() {
  if (engineUnderTest() == EngineKind::Sqlite) return std::make_unique<SqliteStore>();
  const auto server = testServer();
  if (!server) return nullptr;
  return std::make_unique<PgStore>(*server);
}

void DataTest::SetUp() {
  // Must come before Store::make(), which answers null without a server. The skip returns from
  // this function only, so a derived SetUp has to check for it.
  if (pg() && !testServer())
    GTEST_SKIP() << "PostgreSQL: brak serwera testów (zmienna RODO_TEST_PG nie jest ustawiona; scripts/test.sh "
                    "uruchamia go sam) - przypadek pominięty, nie zaliczony.";
  store_ = Store::make();
  db_ = store_->open();
}

void DataTest::reopen() {
  // The old session ends before the new one starts; assigning directly would have both open at
  // once.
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

std::string screenTexts(WorkArea& area, const std::string& field) {
  std::string out;
  for (long long row = 0, n = area.count(); row < n; ++row) {
    area.goTo(area.recnoAt(row));
    out += area.field(field).asText() + "\n";
  }
  return out;
}

std::vector<std::string> foundTexts(WorkArea& area, const std::string& words, const std::string& field) {
  // The view is not put back: the area keeps this search and order after the call.
  area.setView(View{1, false, words, {}});
  std::vector<std::string> out;
  for (long long r = 0, n = area.count(); r < n; ++r) {
    area.goTo(area.recnoAt(r));
    out.push_back(area.field(field).asText());
  }
  return out;
}

void expectNewRegistersFindTheirRows(Database& db) {
  WorkArea& rzo = db.open("RZO");
  EXPECT_EQ(rzo.count(), 1);
  // The words lack the capitals and Polish letters of the stored name, so this also checks that
  // the search ignores both.
  EXPECT_EQ(foundTexts(rzo, "zaneta kesik", "OSOBA"), std::vector<std::string>{"Żaneta Kęsik"});
  WorkArea& rkp = db.open("RKP");
  EXPECT_EQ(rkp.count(), 1);
  EXPECT_EQ(foundTexts(rkp, "ksiegowosc", "ADMIN"), std::vector<std::string>{"Żuraw sp. z o.o."});
}

void fillSources(Database& db, long long n) {
  WorkArea& a = db.open("ZRODLO");
  Database::Transaction t(db);
  // With n = 300 the first record is "Źródło 00300" and the last "Źródło 00001". The zero padding
  // makes text order agree with number order up to 99999.
  for (long long i = n; i >= 1; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "Źródło %05lld", i);
    appendText(db, a, "ZRODLO", name);
  }
  t.commit();
  db.close(a.number());
}

namespace {

// Runs `child` in a process of its own, handing it the writing end of a pipe;
// answers what it wrote there, and its wait status.
std::string fromChild(const std::function<void(int)>& child, int& status) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    child(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  // Reads until every writing end is closed, hence the parent closing its own copy first. Waiting
  // for the child before reading could hang once its output filled the pipe.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, &status, 0);
  return out;
}

}  // namespace

std::string sqliteShell(const std::filesystem::path& file, const std::string& sql) {
  int status = 0;
  const std::string printed = fromChild(
      [&](int out) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(out);
        ::execlp("sqlite3", "sqlite3", "-bail", file.c_str(), sql.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      },
      status);
  // Status 127 means the shell could not be started. Its error output shares the pipe, so the
  // failure message shows it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sqlite3 " << sql << ": " << printed;
  return printed;
}

std::string asAnotherUser(const std::function<std::string()>& attempt) {
  if (::geteuid() != 0) return attempt();
  int status = 0;
  return fromChild(
      [&](int out) {
        // The group goes first: after setuid gives up root, setgid would be refused.
        std::string r = (::setgid(65534) == 0 && ::setuid(65534) == 0) ? attempt() : "setuid";
        [[maybe_unused]] auto n = ::write(out, r.data(), r.size());
      },
      status);
}

std::string printable(const std::string& s) {
  std::string out;
  // Without the cast, bytes of UTF-8 letters are negative where char is signed, and would turn
  // into '?'.
  for (const char c : s.substr(0, 40)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  // A text of 50 bytes gives its first 40 followed by "...(50)".
  return s.size() > 40 ? out + "...(" + std::to_string(s.size()) + ")" : out;
}

std::string sqlitePlan(const rodo::test::RawDb& raw, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  // On an error s stays null, so the early return leaves no statement to finalize.
  if (sqlite3_prepare_v2(raw.db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &s, nullptr) != SQLITE_OK)
    return "BŁĄD: " + std::string(sqlite3_errmsg(raw.db));
  while (sqlite3_step(s) == SQLITE_ROW)
    out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))) + "; ";
  sqlite3_finalize(s);
  return out;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With ec, an unreadable folder gives an end iterator instead of throwing, so the loop does not
  // run.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rodo::data::testing
