#include "sqlite_engine.h"

#include "catalog.h"
#include "database_file.h"
#include "field_values.h"
#include "rodo/runtime/text.h"
#include "sqlite_backup.h"
#include "sqlite_schema.h"
#include "sqlite_vfs.h"
#include "view_sql.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <thread>

namespace rodo::data {
namespace fs = std::filesystem;

namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// A file name as an SQLite URI: every byte outside the unreserved set and
// "/" percent-encoded.
std::string uri(const fs::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file:";
  for (const char byte : fs::absolute(file).string()) {
    const auto c = static_cast<unsigned char>(byte);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool exists(const fs::path& file, const char* suffix) {
  std::error_code ec;
  return fs::exists(fs::path(file.string() + suffix), ec) || ec;
}

}  // namespace

// A WAL database with no -wal and no -shm beside it is whole in its own
// file: it is read as it stands (immutable), since a reader would otherwise
// make both files and, unable to remove them, leave them behind; or fail in
// a folder it may not write.
int openForReading(const fs::path& file, sqlite3** db) {
  char header[20] = {};
  std::ifstream(file, std::ios::binary).read(header, sizeof header);
  const bool wal = header[18] == 2 && header[19] == 2;
  const bool immutable = wal && !exists(file, "-wal") && !exists(file, "-shm");
  const std::string name = immutable ? uri(file) + "?immutable=1" : file.string();
  return sqlite3_open_v2(name.c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                         lockKeepingVfs());
}

// The first read of the file: tells a database from anything else.
void probe(sqlite3* db, const fs::path& file) {
  const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return;
  if ((rc & 0xFF) == SQLITE_NOTADB) throw Error("Plik " + quote(file.string()) + " nie jest bazą danych.");
  if ((rc & 0xFF) == SQLITE_CORRUPT) throw Error("Plik bazy danych " + quote(file.string()) + " jest uszkodzony.");
  throw Error("Nie można odczytać bazy danych " + quote(file.string()) + ": " + sqlite3_errmsg(db) + ".");
}

namespace {

void pragma(sqlite3* db, const fs::path& file, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    throw Error("Nie można przygotować bazy danych " + quote(file.string()) + ": " + sqlite3_errmsg(db) + ".");
}

// The change of journal mode takes no busy handler: another process making
// the same new file may hold it for a moment.
void toWal(sqlite3* db, const fs::path& file) {
  for (int attempt = 0;; ++attempt) {
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if ((rc & 0xFF) != SQLITE_BUSY || attempt == 500)
      throw Error("Nie można przygotować bazy danych " + quote(file.string()) + ": " + sqlite3_errmsg(db) + ".");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

const tables::Field& fieldAt(const tables::Table& table, std::size_t i) { return table.fields[i]; }

std::string sqlName(std::string_view s) { return std::string(s); }

}  // namespace

std::unique_ptr<Engine> SqliteEngine::open(const fs::path& file, bool readOnly) {
  prepareDatabaseFile(file, readOnly);
  sqlite3* raw = nullptr;
  const int rc =
      readOnly ? openForReading(file, &raw)
               : sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, lockKeepingVfs());
  std::unique_ptr<sqlite3, Closer> db(raw);
  if (rc != SQLITE_OK) throw Error("Nie można otworzyć bazy danych " + quote(file.string()) + ".");
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), static_cast<int>(BusyWait::kBound.count()));
  // Only read until the file is known to be this program's database (or a
  // new empty one): a file that is refused is left exactly as it was found.
  probe(db.get(), file);
  const int version = acceptedVersion(db.get(), file);
  if (readOnly) {
    if (version != latestSchemaVersion())
      throw Error("Baza danych " + quote(file.string()) + " jest w starszej wersji (wersja " + std::to_string(version) +
                  ") i trzeba ją zaktualizować, a do tego potrzebne jest prawo zapisu. Uruchom raz program z "
                  "prawem zapisu tej bazy, a potem powtórz wydruk.");
  } else {
    toWal(db.get(), file);
    // A committed save survives a crash of the program or of the machine.
    pragma(db.get(), file, "PRAGMA synchronous = FULL");
    // Deleted records are overwritten, not left readable in free pages:
    // deleting is a person's right to erasure.
    pragma(db.get(), file, "PRAGMA secure_delete = ON");
  }
  // Large registers: keep the pages a browser walks in memory. The file is
  // read through that cache only, not mapped: a walk over a whole register
  // (a printout, counting a preview's pages) would otherwise keep as much of
  // the file resident as it read, up to the mapping's size, and mapping it
  // made neither a screen, a sort nor a printout faster.
  pragma(db.get(), file, "PRAGMA cache_size = -32768");
  pragma(db.get(), file, "PRAGMA mmap_size = 0");
  // A file of an older version is kept as it was before it is upgraded.
  if (!readOnly && version > 0 && version < latestSchemaVersion())
    automaticCopy(db.get(), file, CopyKind::BeforeUpgrade);
  if (!readOnly) upgradeSchema(db.get(), file);
  return std::make_unique<SqliteEngine>(Key{}, db.release(), file, readOnly);
}

SqliteEngine::SqliteEngine(Key, sqlite3* db, fs::path path, bool readOnly) : db_(db), path_(std::move(path)) {
  // A session that only reads takes no record locks and makes no lock file.
  try {
    if (!readOnly) locks_.emplace(fs::path(path_.string() + ".locks"));
  } catch (...) {
    sqlite3_close_v2(db_);  // no destructor runs for a constructor that throws
    throw;
  }
  // From here on a wait lets the program paint (the hook) instead of
  // sleeping in SQLite.
  wait_.install(db_);
}

SqliteEngine::~SqliteEngine() {
  statements_.clear();
  sqlite3_close_v2(db_);
}

Statement& SqliteEngine::prepared(const std::string& sql) {
  // The hook of a wait lets events run; nothing they do may reach this
  // connection, whose statement is still waiting.
  if (wait_.waiting()) throw Error("Baza danych jest zajęta przez inny program; poczekaj na zakończenie zapisu.");
  auto it = statements_.find(sql);
  if (it == statements_.end()) it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql, &wait_)).first;
  return *it->second;
}

void SqliteEngine::exec(const std::string& sql) { Query(statement(sql)).run(); }

void SqliteEngine::begin() {
  // A write starts from what is committed now, not from a snapshot's moment:
  // SQLite would refuse to turn a read of an older state into a write.
  closeRead();
  Query(prepared("BEGIN IMMEDIATE")).run();
}
void SqliteEngine::commit() { exec("COMMIT"); }
void SqliteEngine::rollback() {
  kept_.clear();
  closeRead();
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
}
void SqliteEngine::savepoint(int level) { exec("SAVEPOINT s" + std::to_string(level)); }
void SqliteEngine::release(int level) { exec("RELEASE s" + std::to_string(level)); }
void SqliteEngine::rollbackTo(int level) {
  kept_.clear();
  exec("ROLLBACK TO s" + std::to_string(level));
  exec("RELEASE s" + std::to_string(level));
}

long long SqliteEngine::externalVersion() {
  // Inside a snapshot other sessions' commits are looked for once, at its
  // start: nothing they commit later is read before it ends.
  if (readDepth_ > 0 && sqlite3_get_autocommit(db_) && !readOpen_) openRead();
  if (readOpen_) return seenVersion_;
  // A read transaction (locks on the -shm file, a look at the file's size)
  // costs as much as a screen's decoding: while the WAL index's header stands
  // as at the last look, nobody committed and the answer stands too.
  const std::optional<WalIndexHeader> header = walIndexHeader(db_);
  if (header && seenHeader_ == header && seenVersion_ >= 0) return seenVersion_;
  Query q(statement("PRAGMA data_version"));
  seenVersion_ = q.step() ? q.integer(0) : 0;
  // Taken before the look: a commit in between shows at the next one.
  seenHeader_ = header;
  return seenVersion_;
}

namespace {

// The view's parameters are numbered from here, after those of the walks.
constexpr int kViewParams = 10;

void bindView(Query& q, const Condition& c) {
  for (std::size_t i = 0; i < c.params.size(); ++i) q.bind(kViewParams + static_cast<int>(i), c.params[i]);
}

}  // namespace

long long SqliteEngine::count(const tables::Table& table, const View& view) {
  if (!narrowed(view)) {
    Query q(statement("SELECT n FROM rodo_row_counts WHERE tbl = ?1"));
    q.bind(1, table.name);
    return q.step() ? q.integer(0) : 0;
  }
  const Condition c = viewCondition(Dialect::Sqlite, table, view, kViewParams);
  Query q(statement("SELECT count(*) FROM " + sqlName(table.name) + " WHERE 1" + c.sql));
  bindView(q, c);
  return q.step() ? q.integer(0) : 0;
}

const OrderKey& SqliteEngine::orderKey(const tables::Table& table, int order) {
  auto it = orderKeys_.find({tableSlot(table), order});
  if (it == orderKeys_.end())
    it = orderKeys_.emplace(std::pair{tableSlot(table), order}, data::orderKey(Dialect::Sqlite, table, order)).first;
  return it->second;
}

SqlValue SqliteEngine::sortKey(const tables::Table& table, int order, long long recno) {
  Query q(statement("SELECT " + orderKey(table, order).key + " FROM " + sqlName(table.name) + " WHERE RECNO = ?1"));
  q.bind(1, recno);
  if (!q.step()) return nullptr;
  return q.value(0);
}

std::optional<std::vector<long long>> SqliteEngine::scan(const tables::Table& table, const View& view, bool forward,
                                                         long long anchor, long long offset, long long limit) {
  if (limit <= 0) return std::vector<long long>{};
  const std::string t = sqlName(table.name);
  const int order = view.order;
  // A descending view walks its order the other way.
  const bool ascending = forward != view.descending;
  const char* dir = ascending ? "" : " DESC";
  const char* after = ascending ? ">" : "<";
  const Condition c = viewCondition(Dialect::Sqlite, table, view, kViewParams);
  // The rows come whole and are kept for read(): a browser's page costs one
  // statement instead of one per row.
  const std::string rows = "SELECT " + columns(table) + " FROM " + t;

  if (order == 0) {
    if (anchor == 0) {
      Query q(statement(rows + " WHERE 1" + c.sql + " ORDER BY RECNO" + dir + " LIMIT ?1 OFFSET ?2"));
      q.bind(1, limit).bind(2, offset);
      bindView(q, c);
      return keep(table, q);
    }
    if (!sortKey(table, 0, anchor)) return std::nullopt;
    Query q(
        statement(rows + " WHERE RECNO " + after + " ?1" + c.sql + " ORDER BY RECNO" + dir + " LIMIT ?2 OFFSET ?3"));
    q.bind(1, anchor).bind(2, limit).bind(3, offset);
    bindView(q, c);
    return keep(table, q);
  }

  const OrderKey& key = orderKey(table, order);
  const std::string byKey = " ORDER BY " + orderBySql(Dialect::Sqlite, key, ascending);
  if (anchor == 0) {
    Query q(statement(rows + " WHERE 1" + c.sql + byKey + " LIMIT ?1 OFFSET ?2"));
    q.bind(1, limit).bind(2, offset);
    bindView(q, c);
    return keep(table, q);
  }
  // Null when the anchor is gone; a NULL value when its date is empty.
  const SqlValue anchorKey = sortKey(table, order, anchor);
  if (!anchorKey) return std::nullopt;
  sqlite3_value* k = anchorKey.get();

  // One seek on the (key, record number) index per piece instead of one
  // row-value comparison, which SQLite would answer by scanning all equal
  // keys: the rest of the anchor's own key, then the keys beyond it (and the
  // empty dates where they come).
  const std::vector<std::string> pieces =
      keysetPieces(Seek::Apart, key, ascending, "?1", "?2", sqlite3_value_type(k) == SQLITE_NULL);
  std::vector<long long> out;
  long long skip = offset;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string where = " WHERE " + pieces[i] + c.sql;
    Query q(statement(rows + where + byKey + " LIMIT ?3 OFFSET ?4"));
    q.bind(1, k).bind(2, anchor).bind(3, limit - static_cast<long long>(out.size())).bind(4, skip);
    bindView(q, c);
    const std::vector<long long> found = keep(table, q);
    out.insert(out.end(), found.begin(), found.end());
    if (static_cast<long long>(out.size()) == limit) break;
    if (!found.empty()) {
      skip = 0;
    } else if (skip > 0 && i + 1 < pieces.size()) {
      // The piece held no more records than the offset: skip those.
      Query n(statement("SELECT count(*) FROM (SELECT 1 FROM " + t + where + " LIMIT ?3)"));
      n.bind(1, k).bind(2, anchor).bind(3, skip);
      bindView(n, c);
      skip -= n.step() ? n.integer(0) : 0;
    }
  }
  return out;
}

namespace {

// The records a WHERE finds, counted up to `limit` (?3) when it is not
// negative: a count near an end of the order stops there.
std::string counted(const std::string& t, const std::string& where, long long limit) {
  if (limit < 0) return "(SELECT count(*) FROM " + t + " WHERE " + where + ")";
  return "(SELECT count(*) FROM (SELECT 1 FROM " + t + " WHERE " + where + " LIMIT ?3))";
}

// A list of record numbers as a JSON array, for json_each().
std::string jsonArray(const std::vector<long long>& recnos) {
  std::string out = "[";
  for (const long long r : recnos) out += (out.size() > 1 ? "," : "") + std::to_string(r);
  return out + "]";
}

}  // namespace

std::optional<long long> SqliteEngine::position(const tables::Table& table, const View& view, long long recno,
                                                bool fromEnd, long long limit) {
  const std::string t = sqlName(table.name);
  const int order = view.order;
  const std::string before = view.descending != fromEnd ? ">" : "<";
  const Condition c = viewCondition(Dialect::Sqlite, table, view, kViewParams);
  {
    Query q(statement("SELECT 1 FROM " + t + " WHERE RECNO = ?1" + c.sql));
    q.bind(1, recno);
    bindView(q, c);
    if (!q.step()) return std::nullopt;
  }
  const auto bound = [&](Query& q) {
    if (limit >= 0) q.bind(3, limit);
    bindView(q, c);
    const long long n = q.step() ? q.integer(0) : 0;
    return limit < 0 ? n : std::min(n, limit);
  };
  if (order == 0) {
    Query q(statement("SELECT " + counted(t, "RECNO " + before + " ?1" + c.sql, limit)));
    q.bind(1, recno);
    return bound(q);
  }
  const SqlValue recordKey = sortKey(table, order, recno);
  if (!recordKey) return std::nullopt;
  sqlite3_value* k = recordKey.get();
  // Those in front are those past it walking the other way (those behind
  // it, past it walking its way): a count of each piece, on the order's
  // index alone, each up to the limit.
  const OrderKey& key = orderKey(table, order);
  std::string sum;
  for (const std::string& piece :
       keysetPieces(Seek::Apart, key, view.descending != fromEnd, "?1", "?2", sqlite3_value_type(k) == SQLITE_NULL))
    sum += std::string(sum.empty() ? "SELECT " : " + ") + counted(t, piece + c.sql, limit);
  Query q(statement(sum));
  q.bind(1, k).bind(2, recno);
  return bound(q);
}

std::vector<long long> SqliteEngine::sample(const tables::Table& table, const View& view, int points) {
  if (points <= 0) return {};
  const std::string t = sqlName(table.name);
  const char* dir = view.descending ? " DESC" : "";
  const std::string by = view.order == 0 ? "s.r" + std::string(dir)
                                         : orderBySql(Dialect::Sqlite, orderKey(table, view.order), !view.descending);
  const Condition c = viewCondition(Dialect::Sqlite, table, view, kViewParams);
  // The points are looked up one by one (CROSS JOIN keeps them the outer
  // loop), never by a walk of the order's index; min() and max() each on
  // its own, so that each is one seek.
  Query q(
      statement("WITH RECURSIVE p(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM p WHERE i + 1 < ?1), "
                "b(lo, hi) AS (SELECT (SELECT min(RECNO) FROM " +
                t + "), (SELECT max(RECNO) FROM " + t +
                ")), "
                "s(r) AS MATERIALIZED (SELECT DISTINCT lo + (hi - lo) * i / max(?1 - 1, 1) FROM b, p) "
                "SELECT s.r FROM s CROSS JOIN " +
                t + " ON " + t + ".RECNO = s.r WHERE 1" + c.sql + " ORDER BY " + by));
  q.bind(1, static_cast<long long>(points));
  bindView(q, c);
  std::vector<long long> out;
  while (q.step()) out.push_back(q.integer(0));
  return out;
}

std::optional<long long> SqliteEngine::rank(const tables::Table& table, const View& view, long long recno,
                                            const std::vector<long long>& among) {
  const std::string t = sqlName(table.name);
  const Condition c = viewCondition(Dialect::Sqlite, table, view, kViewParams);
  {
    Query q(statement("SELECT 1 FROM " + t + " WHERE RECNO = ?1" + c.sql));
    q.bind(1, recno);
    bindView(q, c);
    if (!q.step()) return std::nullopt;
  }
  const char* before = view.descending ? ">" : "<";
  const std::string from =
      "SELECT count(*) FROM json_each(?3) j CROSS JOIN " + t + " ON " + t + ".RECNO = j.value WHERE ";
  if (view.order == 0) {
    Query q(statement(from + t + ".RECNO " + before + " ?1"));
    q.bind(1, recno).bind(3, jsonArray(among));
    return q.step() ? q.integer(0) : 0;
  }
  const SqlValue recordKey = sortKey(table, view.order, recno);
  if (!recordKey) return std::nullopt;
  sqlite3_value* k = recordKey.get();
  std::string inFront;
  for (const std::string& piece : keysetPieces(Seek::Apart, orderKey(table, view.order), view.descending, "?1", "?2",
                                               sqlite3_value_type(k) == SQLITE_NULL))
    inFront += (inFront.empty() ? "(" : " OR (") + piece + ")";
  Query q(statement(from + "(" + inFront + ")"));
  q.bind(1, k).bind(2, recno).bind(3, jsonArray(among));
  return q.step() ? q.integer(0) : 0;
}

std::string SqliteEngine::columns(const tables::Table& table) {
  std::string out = "RECNO";
  for (const tables::Field& f : table.fields) out += ", " + sqlName(f.name);
  return out;
}

void SqliteEngine::decode(const tables::Table& table, Query& q, int first, std::vector<Value>& fields,
                          const std::vector<Value>* previous) {
  const std::size_t n = table.fields.size();
  if (fields.size() != n) fields.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int c = first + static_cast<int>(i);
    switch (fieldAt(table, i).kind) {
      case tables::Kind::Date: {
        const std::optional<Date> d = q.isNull(c) ? std::nullopt : Date::fromIso(q.view(c));
        storeRead(fields[i], d ? *d : Date());
        break;
      }
      case tables::Kind::Logical:
        storeRead(fields[i], q.integer(c) != 0);
        break;
      default:
        storeRead(fields[i], q.view(c), previous && i < previous->size() ? &(*previous)[i] : nullptr);
        break;
    }
  }
}

std::vector<long long> SqliteEngine::keep(const tables::Table& table, Query& q) {
  const long long version = seenVersion_;
  const int slot = tableSlot(table);
  std::vector<long long> out;
  const std::vector<Value>* previous = nullptr;
  while (q.step()) {
    if (kept_.size() >= kMaxKept) {
      kept_.clear();
      previous = nullptr;
    }
    const long long recno = q.integer(0);
    out.push_back(recno);
    auto [it, added] = kept_.try_emplace({slot, recno});
    Kept& k = it->second;
    // A row kept since no other session committed is what is stored (this
    // session's changes drop what they change), as read() trusts it.
    if (added || k.version != version) {
      k.version = version;
      decode(table, q, 1, k.fields, previous);
    }
    previous = &k.fields;
  }
  return out;
}

bool SqliteEngine::read(const tables::Table& table, long long recno, std::vector<Value>& fields) {
  if (auto it = kept_.find({tableSlot(table), recno}); it != kept_.end()) {
    // Good while no other session was seen to commit since it was read
    // (work areas ask externalVersion() before they read rows; this
    // session's own changes drop what they change).
    if (it->second.version == seenVersion_) {
      fields = it->second.fields;
      return true;
    }
    kept_.erase(it);
  }
  return readStored(table, recno, fields);
}

bool SqliteEngine::readCurrent(const tables::Table& table, long long recno, std::vector<Value>& fields) {
  kept_.erase({tableSlot(table), recno});
  closeRead();  // as committed now, not as at a snapshot's start
  return readStored(table, recno, fields);
}

bool SqliteEngine::readStored(const tables::Table& table, long long recno, std::vector<Value>& fields) {
  Query q(statement("SELECT " + columns(table) + " FROM " + sqlName(table.name) + " WHERE RECNO = ?1"));
  q.bind(1, recno);
  if (!q.step()) return false;
  decode(table, q, 1, fields);
  return true;
}

void bindField(Query& q, int index, const tables::Field& field, const Value& value) {
  switch (field.kind) {
    case tables::Kind::Date:
      if (value.asDate().isEmpty())
        q.bindNull(index);
      else
        q.bind(index, value.asDate().iso());
      break;
    case tables::Kind::Logical:
      q.bind(index, value.asLogical() ? 1LL : 0LL);
      break;
    default:
      q.bind(index, std::string_view(value.asText()));
      break;
  }
}

bool SqliteEngine::write(const tables::Table& table, std::size_t field, long long recno, const Value& value) {
  kept_.erase({tableSlot(table), recno});
  const tables::Field& f = fieldAt(table, field);
  Query q(statement("UPDATE " + sqlName(table.name) + " SET " + sqlName(f.name) + " = ?1 WHERE RECNO = ?2"));
  bindField(q, 1, f, value);
  q.bind(2, recno);
  q.run();
  return sqlite3_changes64(db_) == 1;
}

long long SqliteEngine::append(const tables::Table& table) {
  exec("INSERT INTO " + sqlName(table.name) + " DEFAULT VALUES");
  return sqlite3_last_insert_rowid(db_);
}

bool SqliteEngine::remove(const tables::Table& table, long long recno) {
  kept_.erase({tableSlot(table), recno});
  Query q(statement("DELETE FROM " + sqlName(table.name) + " WHERE RECNO = ?1"));
  q.bind(1, recno);
  q.run();
  return sqlite3_changes64(db_) == 1;
}

long long SqliteEngine::find(const tables::Table& table, std::size_t field, const Value& value, long long except) {
  const tables::Field& f = fieldAt(table, field);
  const bool text = isTextKind(f.kind);
  const std::string op = f.kind == tables::Kind::Date ? " IS " : " = ";
  Query q(statement("SELECT RECNO FROM " + sqlName(table.name) + " WHERE " + searchExpression(f) + op +
                    "?1 AND RECNO <> ?2 ORDER BY RECNO LIMIT 1"));
  if (text)
    q.bind(1, trimTrailingBlanks(value.asText()));
  else
    bindField(q, 1, f, value);
  q.bind(2, except);
  return q.step() ? q.integer(0) : 0;
}

long long SqliteEngine::countMatching(const tables::Table& table, std::size_t field, const Value& value) {
  const tables::Field& f = fieldAt(table, field);
  const std::string op = f.kind == tables::Kind::Date ? " IS " : " = ";
  Query q(statement("SELECT count(*) FROM " + sqlName(table.name) + " WHERE " + searchExpression(f) + op + "?1"));
  if (isTextKind(f.kind))
    q.bind(1, trimTrailingBlanks(value.asText()));
  else
    bindField(q, 1, f, value);
  return q.step() ? q.integer(0) : 0;
}

}  // namespace rodo::data
