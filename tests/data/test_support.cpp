#include "test_support.h"

#include <cstdio>
#include <cstdlib>

namespace rodo::data::testing {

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

DataTest::DataTest() : file_(dir_.file("rejestry.db")), db_(Database::openSqlite(file_)) {}

std::unique_ptr<Database> DataTest::openAgain(OpenOptions options) const {
  return Database::openSqlite(file_, options);
}

void DataTest::reopen() {
  db_.reset();
  db_ = Database::openSqlite(file_);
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

}  // namespace rodo::data::testing
