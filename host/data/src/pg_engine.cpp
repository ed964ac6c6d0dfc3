#include "pg_engine.h"

#include <algorithm>
#include <limits>

#include "catalog.h"
#include "field_values.h"
#include "file_locks.h"
#include "order_sql.h"
#include "pg_schema.h"
#include "view_sql.h"

namespace rodo::data {
namespace {

// Rows of changes a count adds up before it folds them into one.
constexpr long long kFoldAfter = 256;
// How long the server's snapshot is trusted without asking again, when no
// change notice came in meanwhile (notices arrive at once; the snapshot only
// covers a notice still on its way, or writers without the triggers).
constexpr auto kTrustSnapshot = std::chrono::milliseconds(50);
// How long a failed reconnection is not tried again.
constexpr auto kRetryPause = std::chrono::seconds(3);
// Rows kept from walks, at most.
constexpr std::size_t kMaxKept = 8192;
// Searches whose last find is remembered, at most.
constexpr std::size_t kMaxFinds = 256;
// A search matching at most one record in this many of the table is walked
// from its matches (the trigram index), sorted for the screen, rather than
// along the order's index: a rare word may first match far into the order
// (a surname's stem matches only around its letter), and the walk would fold
// every record before it.
constexpr long long kFewMatches = 20;

std::string name(std::string_view s) { return std::string(s); }
std::string number(long long n) { return std::to_string(n); }

}  // namespace

PgParam pgParam(const tables::Field& field, const Value& value) {
  switch (field.kind) {
    case tables::Kind::Date:
      if (value.asDate().isEmpty()) return std::nullopt;
      return value.asDate().iso();
    case tables::Kind::Logical:
      return std::string(value.asLogical() ? "true" : "false");
    default:
      return value.asText();
  }
}

std::unique_ptr<Engine> PgEngine::open(const std::string& conninfo) {
  auto conn = std::make_unique<PgConnection>(conninfo);
  upgradePgSchema(*conn);
  return std::make_unique<PgEngine>(Key{}, std::move(conn));
}

PgEngine::PgEngine(Key, std::unique_ptr<PgConnection> conn) : conn_(std::move(conn)) {}

PgEngine::~PgEngine() {
  if (held_.empty() && pending_.empty() && waiting_.empty()) return;
  try {
    if (!conn_->lost()) conn_->run("SELECT pg_advisory_unlock_all()");
  } catch (const Error&) {
  }
}

std::string PgEngine::describe() const { return "PostgreSQL: baza " + conn_->describe(); }

PgConnection& PgEngine::live() {
  if (!conn_->lost()) return *conn_;
  // Inside a transaction the server has already rolled it back: nothing of
  // it may go on in a new session as if it had not (unless nothing of it
  // reached the server yet).
  if (depth_ > 0 && !beginWaiting_) throw Error(lostConnectionMessage());
  // While the server stays away, calls fail at once instead of each waiting
  // for a connection attempt (a browser asks for every row it paints).
  const auto now = std::chrono::steady_clock::now();
  if (now < retryAfter_) throw Error(lostConnectionMessage());
  if (!conn_->reconnect()) {
    retryAfter_ = now + kRetryPause;
    throw Error(lostConnectionMessage());
  }
  ++version_;
  snapshot_.clear();
  pending_.clear();
  kept_.clear();
  finds_.clear();
  // The locks went with the old session: take them again where nobody else
  // took them meanwhile.
  std::set<long long> kept;
  for (long long key : held_) {
    PgRows r = conn_->run("SELECT pg_try_advisory_lock($1)", {number(key)});
    if (r.text(0, 0) == "t") kept.insert(key);
  }
  held_ = std::move(kept);
  return *conn_;
}

template <class Step>
auto PgEngine::retrying(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const Error&) {
    if (!conn_->lost() || depth_ > 0) throw;
  }
  return step();
}

PgRows PgEngine::query(const std::string& sql, const std::vector<PgParam>& params) {
  return retrying([&] { return send(sql, params); });
}

std::vector<PgRows> PgEngine::hostQueries(const std::vector<PgStatement>& statements) {
  return retrying([&] {
    live();
    return flush(statements);
  });
}

PgRows PgEngine::send(const std::string& sql, const std::vector<PgParam>& params) {
  if (waiting_.empty() && !beginWaiting_) return live().run(sql, params);
  return std::move(flush({PgStatement{sql, params}}).front());
}

std::vector<PgRows> PgEngine::flush(std::vector<PgStatement> after, std::size_t* ranAfter) {
  std::vector<Waiting> sent = std::move(waiting_);
  waiting_.clear();
  std::vector<PgStatement> all;
  const bool begins = beginWaiting_;
  if (begins) all.push_back({"BEGIN", {}});
  for (const Waiting& w : sent) {
    // Fails (division by zero) when the record is gone, so that nothing
    // sent behind it runs.
    std::string set;
    std::vector<PgParam> params;
    for (const auto& [field, value] : w.fields) {
      params.push_back(value);
      set += (set.empty() ? "" : ", ") + name(w.table->fields[field].name) + " = $" +
             number(static_cast<long long>(params.size()));
    }
    params.push_back(number(w.recno));
    all.push_back({"WITH w AS (UPDATE " + name(w.table->name) + " SET " + set + " WHERE RECNO = $" +
                       number(static_cast<long long>(params.size())) + " RETURNING 1) SELECT 1 / count(*) FROM w",
                   std::move(params)});
  }
  const std::size_t lead = begins ? 1 : 0, first = all.size();
  for (PgStatement& a : after) all.push_back(std::move(a));
  std::size_t done = 0;
  std::vector<PgRows> rows;
  try {
    rows = live().runAll(all, done);
  } catch (const Error&) {
    // Until its BEGIN ran, the transaction is not on the server: it begins
    // with the next statement (a lost connection fails it as a whole).
    beginWaiting_ = begins && done == 0 && !conn_->lost();
    if (ranAfter) *ranAfter = done > first ? done - first : 0;
    if (done >= lead && done - lead < sent.size() && conn_->lastState() == "22012")
      throw Error("Rekord nr " + number(sent[done - lead].recno) + " tabeli „" + name(sent[done - lead].table->name) +
                  "” już nie istnieje (usunął go inny użytkownik).");
    throw;
  }
  beginWaiting_ = false;
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(first));
  return rows;
}

void PgEngine::dropWaitingWrites() { waiting_.clear(); }

PgStatement PgEngine::unlocking(std::vector<long long> keys) {
  std::string list;
  for (long long key : keys) list += (list.empty() ? "" : ",") + number(key);
  return {"SELECT count(pg_advisory_unlock(k)) FROM unnest($1::bigint[]) AS k", {"{" + list + "}"}};
}

void PgEngine::releasePending() {
  if (pending_.empty()) return;
  const PgStatement unlock = unlocking(std::move(pending_));
  pending_.clear();
  conn_->run(unlock.sql, unlock.params);
}

void PgEngine::begin() {
  // The BEGIN goes in front of the transaction's first statement, in its
  // round trip. A connection the server closed while this session was idle
  // is found now without waiting, and taken up again before anything of the
  // transaction is sent: what the server sent is read twice, since its last
  // message and the end of the connection may come apart.
  for (int i = 0; i < 2; ++i)
    if (conn_->othersChanged(true)) ++version_;
  live();
  beginWaiting_ = true;
  depth_ = 1;
}

void PgEngine::commit() {
  std::vector<PgStatement> statements = std::move(atCommit_);
  atCommit_.clear();
  std::optional<Guessed> guessed = std::move(guessed_);
  guessed_.reset();
  if (conn_->lost()) {
    depth_ = 0;
    beginWaiting_ = false;
    waiting_.clear();
    pending_.clear();
    throw Error(lostConnectionMessage());
  }
  std::string tag;
  try {
    if (!guessed) {
      tag = sendCommit(std::move(statements));
    } else {
      const std::size_t guessAt = statements.size();
      statements.push_back({"SAVEPOINT guess", {}});
      for (PgStatement& s : guessed->statements) statements.push_back(std::move(s));
      const std::size_t commitAt = statements.size();
      std::size_t ran = 0;
      try {
        tag = sendCommit(std::move(statements), &ran);
      } catch (const Error&) {
        // Only a failure of the guessed statements is retried: the guess was
        // wrong (or they are refused, and will be so again).
        if (conn_->lost() || ran <= guessAt || ran >= commitAt) throw;
        // On its own: a failed transaction takes no other statement, not
        // even the preparing of one.
        conn_->exec("ROLLBACK TO SAVEPOINT guess");
        tag = sendCommit(guessed->instead(flush(std::move(guessed->reread))));
      }
    }
  } catch (const Error&) {
    depth_ = 0;
    beginWaiting_ = false;
    finds_.clear();
    kept_.clear();
    if (conn_->lost()) {
      pending_.clear();
      throw Error(
          "Połączenie z serwerem PostgreSQL zostało przerwane w chwili zatwierdzania zmian; sprawdź, czy "
          "zostały zapisane, zanim wpiszesz je ponownie.");
    }
    // What waited failed, and the COMMIT behind it never ran: the
    // transaction is still open on the server, failed.
    try {
      conn_->exec("ROLLBACK");
      releasePending();
    } catch (const Error&) {
    }
    throw;
  }
  depth_ = 0;
  pending_.clear();
  finds_.clear();
  if (tag != "COMMIT") throw Error("Serwer PostgreSQL wycofał transakcję; zmiany nie zostały zapisane.");
}

std::string PgEngine::sendCommit(std::vector<PgStatement> statements, std::size_t* ranAfter) {
  // The locks let go inside the transaction are given back behind its
  // COMMIT, in the same round trip: nobody takes one of them and reads the
  // record before what this transaction wrote there is committed.
  const std::size_t commitAt = statements.size();
  statements.push_back({"COMMIT", {}});
  if (!pending_.empty()) statements.push_back(unlocking(pending_));
  return flush(std::move(statements), ranAfter).at(commitAt).status();
}

void PgEngine::rollback() {
  atCommit_.clear();
  guessed_.reset();
  if (depth_ == 0) return;
  depth_ = 0;
  kept_.clear();
  finds_.clear();
  waiting_.clear();     // rolled back unsent
  if (conn_->lost()) {  // the server rolled it back, and the locks went with the session
    beginWaiting_ = false;
    pending_.clear();
    return;
  }
  if (beginWaiting_) {  // nothing of it reached the server
    beginWaiting_ = false;
    releasePending();
    return;
  }
  // The locks let go inside go behind the ROLLBACK, in the same round trip.
  std::vector<PgStatement> statements{{"ROLLBACK", {}}};
  if (!pending_.empty()) statements.push_back(unlocking(std::move(pending_)));
  pending_.clear();
  std::size_t done = 0;
  try {
    conn_->runAll(statements, done);
  } catch (const Error&) {
    // A failed transaction takes no statement but its end, not even the
    // preparing of the unlocking one: the ROLLBACK first, then the locks.
    if (conn_->lost() || done > 0) throw;
    conn_->exec("ROLLBACK");
    if (statements.size() > 1) conn_->run(statements[1].sql, statements[1].params);
  }
}

void PgEngine::savepoint(int level) {
  if (conn_->lost()) throw Error(lostConnectionMessage());
  flush({PgStatement{"SAVEPOINT s" + number(level), {}}});
}

void PgEngine::release(int level) {
  if (conn_->lost()) throw Error(lostConnectionMessage());
  flush({PgStatement{"RELEASE SAVEPOINT s" + number(level), {}}});
}

void PgEngine::rollbackTo(int level) {
  kept_.clear();
  finds_.clear();
  dropWaitingWrites();
  if (conn_->lost()) return;
  // The locks let go inside this part stay held until the whole
  // transaction ends: what it wrote before the part is not committed yet.
  std::size_t done = 0;
  conn_->runAll({{"ROLLBACK TO SAVEPOINT s" + number(level), {}}, {"RELEASE SAVEPOINT s" + number(level), {}}}, done);
}

long long PgEngine::externalVersion() { return version(true); }

long long PgEngine::version(bool poll) {
  const auto now = std::chrono::steady_clock::now();
  if (conn_->othersChanged(poll)) {
    ++version_;
    checked_ = now;
    return version_;
  }
  if (!conn_->lost() && now - checked_ < kTrustSnapshot) return version_;
  // The snapshot changes whenever a transaction that wrote anything ends, on
  // this server: exact for other sessions' commits, at the price of also
  // changing for commits elsewhere, which only costs a re-read.
  PgRows r = query("SELECT txid_current_snapshot()::text");
  checked_ = now;
  if (std::string s = r.text(0, 0); s != snapshot_) {
    snapshot_ = std::move(s);
    ++version_;
  }
  return version_;
}

long long PgEngine::count(const tables::Table& table, const View& view) {
  const std::string t = name(table.name);
  if (narrowed(view)) {
    // With the table's own count, for scan() to choose its plan by.
    const Condition c = viewCondition(Dialect::Postgres, table, view, 2);
    std::vector<PgParam> p{t};
    for (const std::string& v : c.params) p.push_back(v);
    PgRows r = query("SELECT count(*), (SELECT coalesce(sum(n), 0) FROM rodo_row_deltas WHERE tbl = $1::text) FROM " +
                         t + " WHERE true" + c.sql,
                     p);
    matches_ = Matches{tableSlot(table), view.find, view.filter, version_, r.integer(0, 0), r.integer(0, 1)};
    return r.integer(0, 0);
  }
  PgRows r = query("SELECT coalesce(sum(n), 0), count(*) FROM rodo_row_deltas WHERE tbl = $1", {t});
  const long long n = r.integer(0, 0);
  if (r.integer(0, 1) > kFoldAfter && depth_ == 0)
    send(
        "WITH gone AS (DELETE FROM rodo_row_deltas WHERE tbl = $1::text RETURNING n) "
        "INSERT INTO rodo_row_deltas SELECT $1::text, sum(n) FROM gone HAVING count(*) > 0",
        {t});
  return n;
}

std::string PgEngine::columns(const tables::Table& table) const {
  std::string out = "RECNO";
  for (const tables::Field& f : table.fields) out += ", " + name(f.name);
  return out;
}

void PgEngine::decode(const tables::Table& table, const PgRows& r, int row, int first, std::vector<Value>& fields,
                      const std::vector<Value>* previous) const {
  const std::size_t n = table.fields.size();
  if (fields.size() != n) fields.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int c = first + static_cast<int>(i);
    switch (table.fields[i].kind) {
      case tables::Kind::Date: {
        const std::optional<Date> d = r.isNull(row, c) ? std::nullopt : Date::fromIso(r.view(row, c));
        storeRead(fields[i], d ? *d : Date());
        break;
      }
      case tables::Kind::Logical:
        storeRead(fields[i], r.view(row, c) == "t");
        break;
      default:
        storeRead(fields[i], r.view(row, c), previous && i < previous->size() ? &(*previous)[i] : nullptr);
        break;
    }
  }
}

std::vector<long long> PgEngine::walk(const tables::Table& table, const std::string& where, const std::string& by,
                                      const std::vector<PgParam>& params) {
  return keep(
      table,
      query("SELECT " + columns(table) + " FROM " + name(table.name) + where + by + " LIMIT $1 OFFSET $2", params));
}

std::vector<long long> PgEngine::keep(const tables::Table& table, const PgRows& r, int first) {
  if (kept_.size() + static_cast<std::size_t>(r.size()) > kMaxKept) kept_.clear();
  const int slot = tableSlot(table);
  std::vector<long long> out;
  out.reserve(static_cast<std::size_t>(r.size()));
  const std::vector<Value>* previous = nullptr;
  for (int i = 0; i < r.size(); ++i) {
    if (r.isNull(i, first)) continue;  // an outer join that found nothing
    const long long recno = r.integer(i, first);
    out.push_back(recno);
    Kept& k = kept_[{slot, recno}];
    k.version = version_;
    decode(table, r, i, first + 1, k.fields, previous);
    previous = &k.fields;
  }
  return out;
}

std::optional<std::vector<long long>> PgEngine::scan(const tables::Table& table, const View& view, bool forward,
                                                     long long anchor, long long offset, long long limit) {
  if (limit <= 0) return std::vector<long long>{};
  const std::string t = name(table.name);
  const int order = view.order;
  const OrderKey key = orderKey(Dialect::Postgres, table, order);
  const std::string& e = key.key;
  // A descending view walks its order the other way.
  const bool ascending = forward != view.descending;
  const char* after = ascending ? ">" : "<";
  const std::string by = " ORDER BY " + orderBySql(Dialect::Postgres, key, ascending);
  // The records of `from` past the anchor ($3), to be taken in the order:
  // one row-value comparison on one range of the index; for a date, its
  // empty ones by name too, each piece of the walk on its own range (the
  // pieces are consecutive in the order, so the order sorts them whole).
  const auto past = [&](const std::string& from, const std::string& condition) {
    const std::string anchorKey = "(SELECT " + e + " FROM " + t + " WHERE RECNO = $3)";
    if (order == 0) return "SELECT " + columns(table) + " FROM " + from + " WHERE RECNO " + after + " $3" + condition;
    const std::vector<KeysetPiece> walk = keysetPieces(Seek::RowValue, key, ascending, anchorKey, "$3");
    if (walk.size() == 1) return "SELECT " + columns(table) + " FROM " + from + " WHERE " + walk[0].where + condition;
    std::string pieces;
    for (const KeysetPiece& piece : walk)
      pieces += std::string(pieces.empty() ? "" : " UNION ALL ") + "(SELECT " + columns(table) + " FROM " + from +
                " WHERE " + guardedPiece(piece, anchorKey) + condition + by + " LIMIT $1::bigint + $2::bigint)";
    return "SELECT " + columns(table) + " FROM (" + pieces + ") w";
  };
  if (fewMatches(table, view)) {
    // The matches first (the server takes them from the trigram index, the
    // only way to them once the order is out of reach), then the screen's
    // rows of them in the order; the same rows as the walk below.
    const Condition c = viewCondition(Dialect::Postgres, table, view, anchor == 0 ? 3 : 4);
    std::vector<PgParam> p{number(limit), number(offset)};
    if (anchor != 0) p.push_back(number(anchor));
    for (const std::string& v : c.params) p.push_back(v);
    const std::string matches = "WITH m AS MATERIALIZED (SELECT * FROM " + t + " WHERE true" + c.sql + ") ";
    const std::string walked = anchor == 0 ? "SELECT " + columns(table) + " FROM m" + by : past("m", "") + by;
    auto out = keep(table, query(matches + walked + " LIMIT $1 OFFSET $2", p));
    if (anchor != 0 && out.empty() && query("SELECT 1 FROM " + t + " WHERE RECNO = $1", {number(anchor)}).size() == 0)
      return std::nullopt;
    return out;
  }
  if (anchor == 0) {
    const Condition c = viewCondition(Dialect::Postgres, table, view, 3);
    std::vector<PgParam> p{number(limit), number(offset)};
    for (const std::string& v : c.params) p.push_back(v);
    return walk(table, " WHERE true" + c.sql, by, p);
  }
  // Index seeks past the anchor's (key, record number).
  const Condition c = viewCondition(Dialect::Postgres, table, view, 4);
  std::vector<PgParam> p{number(limit), number(offset), number(anchor)};
  for (const std::string& v : c.params) p.push_back(v);
  auto out = keep(table, query(past(t, c.sql) + by + " LIMIT $1 OFFSET $2", p));
  if (out.empty() && query("SELECT 1 FROM " + t + " WHERE RECNO = $1", {number(anchor)}).size() == 0)
    return std::nullopt;
  return out;
}

bool PgEngine::fewMatches(const tables::Table& table, const View& view) const {
  if (findWords(view.find).empty() || !matches_) return false;
  const Matches& m = *matches_;
  // Counted for this very view, with nothing committed by others since.
  if (m.slot != tableSlot(table) || m.find != view.find || m.filter != view.filter || m.version != version_)
    return false;
  return m.count * kFewMatches <= m.total;
}

std::optional<long long> PgEngine::position(const tables::Table& table, const View& view, long long recno, bool fromEnd,
                                            long long limit) {
  const std::string t = name(table.name);
  const int order = view.order;
  const OrderKey key = orderKey(Dialect::Postgres, table, order);
  // In front of the record are those past it walking the other way; behind
  // it (counted from the end), those past it walking its way.
  const bool ascending = view.descending != fromEnd;
  // A bounded count walks the order's index from the record towards that
  // end, the nearest first. The bound is the program's own number, written
  // into the statement so that its plan, kept for the session, knows it.
  const auto counted = [&](const std::string& where) {
    if (limit < 0) return "(SELECT count(*) FROM " + t + " WHERE " + where + ")";
    return "(SELECT count(*) FROM (SELECT 1 FROM " + t + " WHERE " + where + " ORDER BY " +
           orderBySql(Dialect::Postgres, key, ascending) + " LIMIT " + number(limit) + ") x)";
  };
  std::vector<PgParam> p{number(recno)};
  if (order == 0) {
    const Condition c = viewCondition(Dialect::Postgres, table, view, 2);
    for (const std::string& v : c.params) p.push_back(v);
    PgRows r = query("SELECT EXISTS (SELECT 1 FROM " + t + " WHERE RECNO = $1" + c.sql + "), " +
                         counted("RECNO " + std::string(ascending ? ">" : "<") + " $1" + c.sql),
                     p);
    if (r.text(0, 0) != "t") return std::nullopt;
    return r.integer(0, 1);
  }
  // The record's key first (none when the view leaves the record out), so
  // that the count names only the pieces that hold records, each on its
  // range of the index with the key bound: one plain count per piece, where
  // the key's tests inside one statement made the server plan (and compile)
  // every piece.
  const Condition found = viewCondition(Dialect::Postgres, table, view, 2);
  for (const std::string& v : found.params) p.push_back(v);
  PgRows k = query("SELECT " + key.key + " FROM " + t + " WHERE RECNO = $1" + found.sql, p);
  if (k.size() == 0) return std::nullopt;
  // The key is $2 unless it is empty (then no piece names it).
  const bool empty = k.isNull(0, 0);
  p = {number(recno)};
  if (!empty) p.push_back(k.text(0, 0));
  const Condition c = viewCondition(Dialect::Postgres, table, view, empty ? 2 : 3);
  for (const std::string& v : c.params) p.push_back(v);
  std::string sum;
  for (const std::string& piece : keysetPieces(Seek::Apart, key, ascending, "$2", "$1", empty))
    sum += std::string(sum.empty() ? "SELECT " : " + ") + counted(piece + c.sql);
  const long long n = query(sum, p).integer(0, 0);
  return limit < 0 ? n : std::min(n, limit);
}

std::vector<long long> PgEngine::sample(const tables::Table& table, const View& view, int points) {
  if (points <= 0) return {};
  const std::string t = name(table.name);
  const char* dir = view.descending ? " DESC" : "";
  const std::string by =
      view.order == 0 ? " ORDER BY RECNO" + std::string(dir)
                      : " ORDER BY " + orderBySql(Dialect::Postgres, orderKey(Dialect::Postgres, table, view.order),
                                                  !view.descending);
  const Condition c = viewCondition(Dialect::Postgres, table, view, 1);
  std::vector<PgParam> p;
  for (const std::string& v : c.params) p.push_back(v);
  // The points found by record number (a scan of the primary key for the
  // list), never by a walk of the order's index. Their number is written
  // into the statement: a plan kept for the session that did not know how
  // many rows the series gives could join them to the whole table.
  const std::string last = number(points - 1);
  PgRows r = query("SELECT RECNO FROM " + t + " WHERE RECNO IN (SELECT lo + (hi - lo) * i / " +
                       number(std::max(points - 1, 1)) + " FROM (SELECT (SELECT min(RECNO) FROM " + t +
                       ") AS lo, (SELECT max(RECNO) FROM " + t + ") AS hi) b, generate_series(0, " + last + ") i)" +
                       c.sql + by,
                   p);
  std::vector<long long> out;
  for (int i = 0; i < r.size(); ++i) out.push_back(r.integer(i, 0));
  return out;
}

std::optional<long long> PgEngine::rank(const tables::Table& table, const View& view, long long recno,
                                        const std::vector<long long>& among) {
  const std::string t = name(table.name);
  // Those of the points past the record walking the other way, its key read
  // by the statement itself.
  const OrderKey key = orderKey(Dialect::Postgres, table, view.order);
  const std::string recordKey = "(SELECT " + key.key + " FROM " + t + " WHERE RECNO = $1)";
  std::string before = view.order == 0 ? std::string("RECNO ") + (view.descending ? ">" : "<") + " $1" : "";
  if (view.order != 0) {
    for (const KeysetPiece& piece : keysetPieces(Seek::Apart, key, view.descending, recordKey, "$1"))
      before += (before.empty() ? "((" : " OR (") + guardedPiece(piece, recordKey) + ")";
    before += ")";
  }
  const Condition c = viewCondition(Dialect::Postgres, table, view, 3);
  std::string list;
  for (const long long n : among) list += (list.empty() ? "" : ",") + number(n);
  std::vector<PgParam> p{number(recno), "{" + list + "}"};
  for (const std::string& v : c.params) p.push_back(v);
  PgRows r = query("SELECT EXISTS (SELECT 1 FROM " + t + " WHERE RECNO = $1" + c.sql + "), (SELECT count(*) FROM " + t +
                       " WHERE RECNO = ANY ($2::bigint[]) AND " + before + ")",
                   p);
  if (r.text(0, 0) != "t") return std::nullopt;
  return r.integer(0, 1);
}

bool PgEngine::read(const tables::Table& table, long long recno, std::vector<Value>& fields) {
  // Notices already read count, and the snapshot is asked for again after
  // its 50 ms; the socket itself is read by count() (once per screen a
  // browser paints), not once per row.
  const long long version = this->version(false);
  if (auto it = kept_.find({tableSlot(table), recno}); it != kept_.end()) {
    if (it->second.version == version) {
      fields = it->second.fields;
      return true;
    }
    kept_.erase(it);
  }
  return readCurrent(table, recno, fields);
}

bool PgEngine::readCurrent(const tables::Table& table, long long recno, std::vector<Value>& fields) {
  kept_.erase({tableSlot(table), recno});
  PgRows r = query("SELECT " + columns(table) + " FROM " + name(table.name) + " WHERE RECNO = $1", {number(recno)});
  if (r.size() == 0) return false;
  decode(table, r, 0, 1, fields);
  return true;
}

void PgEngine::requireLock(const tables::Table& table, long long recno) const {
  if (!held_.count(FileLocks::offsetOf(tableSlot(table), recno)))
    throw Error("Blokada rekordu nr " + number(recno) + " tabeli „" + name(table.name) +
                "” przepadła razem z przerwanym połączeniem z serwerem; otwórz rekord i zapisz go ponownie.");
}

bool PgEngine::write(const tables::Table& table, std::size_t field, long long recno, const Value& value) {
  const tables::Field& f = table.fields[field];
  const PgParam p = pgParam(f, value);
  if (p && p->find('\0') != std::string::npos)
    throw Error("Pole „" + name(f.name) +
                "” zawiera znak NUL, którego baza PostgreSQL nie przechowuje; usuń go z "
                "tekstu.");
  kept_.erase({tableSlot(table), recno});
  forgetFinds(tableSlot(table), field, searchKey(f, value));
  if (depth_ > 0 && !conn_->lost()) {
    // Sent with the next statement; writes of the same record in a row make
    // one UPDATE.
    requireLock(table, recno);
    if (waiting_.empty() || waiting_.back().table != &table || waiting_.back().recno != recno)
      waiting_.push_back(Waiting{&table, recno, {}});
    waiting_.back().fields[field] = p;
    passing(tableSlot(table), recno, field);
    return true;
  }
  const std::string sql = "UPDATE " + name(table.name) + " SET " + name(f.name) + " = $1 WHERE RECNO = $2";
  const bool written = retrying([&] {
                         live();  // after a reconnection, only the locks taken again count
                         requireLock(table, recno);
                         return send(sql, {p, number(recno)}).changed();
                       }) == 1;
  if (written) passing(tableSlot(table), recno, field);
  return written;
}

long long PgEngine::append(const tables::Table& table) {
  // A blank record may match a search that found nothing.
  forgetFinds(tableSlot(table));
  // The blank record comes back whole: making it current costs nothing more.
  const auto recnos =
      keep(table, send("INSERT INTO " + name(table.name) + " DEFAULT VALUES RETURNING " + columns(table)));
  return recnos.front();
}

bool PgEngine::remove(const tables::Table& table, long long recno) {
  kept_.erase({tableSlot(table), recno});
  passing(tableSlot(table), recno, std::nullopt);
  return retrying([&] {
           live();
           requireLock(table, recno);
           return send("DELETE FROM " + name(table.name) + " WHERE RECNO = $1", {number(recno)}).changed();
         }) == 1;
}

std::optional<std::pair<std::string, std::vector<PgParam>>> PgEngine::match(const tables::Field& f,
                                                                            const Value& value) const {
  if (isTextKind(f.kind)) {
    const std::string wanted(trimTrailingBlanks(value.asText()));
    if (wanted.find('\0') != std::string::npos) return std::nullopt;  // no stored text holds one
    return std::make_pair(pgSearchExpression(f) + " = $1", std::vector<PgParam>{wanted});
  }
  if (f.kind == tables::Kind::Date && value.asDate().isEmpty())
    return std::make_pair(name(f.name) + " IS NULL", std::vector<PgParam>{});
  const char* cast = f.kind == tables::Kind::Date ? "::date" : "::boolean";
  return std::make_pair(name(f.name) + " = $1" + cast, std::vector<PgParam>{pgParam(f, value)});
}

std::string PgEngine::searchKey(const tables::Field& f, const Value& value) {
  if (isTextKind(f.kind)) return std::string(trimTrailingBlanks(value.asText()));
  const PgParam p = pgParam(f, value);
  return p ? *p : std::string();
}

void PgEngine::forgetFinds(int slot) {
  std::erase_if(finds_, [slot](const auto& f) { return f.first.slot == slot; });
}

void PgEngine::forgetFinds(int slot, std::size_t field, const std::string& key) {
  std::erase_if(finds_,
                [&](const auto& f) { return f.first.slot == slot && f.first.field == field && f.first.key == key; });
}

PgStatement PgEngine::findStatement(const tables::Table& table, const std::string& condition,
                                    std::vector<PgParam> params, long long except, long long from) const {
  params.push_back(number(except));
  const std::string other = " AND RECNO <> $" + number(static_cast<long long>(params.size()));
  params.push_back(number(from));
  const std::string start = " AND RECNO >= $" + number(static_cast<long long>(params.size()));
  // The record found comes back whole (XQL makes it current next), with the
  // snapshot the statement saw the table in.
  return {"SELECT txid_current_snapshot()::text, f.* FROM (SELECT 1) AS one LEFT JOIN LATERAL (SELECT " +
              columns(table) + " FROM " + name(table.name) + " WHERE " + condition + other + start +
              " ORDER BY RECNO LIMIT 1) AS f ON true",
          std::move(params)};
}

long long PgEngine::find(const tables::Table& table, std::size_t field, const Value& value, long long except) {
  const std::optional<Ahead> ahead = std::move(ahead_);
  ahead_.reset();
  found_.reset();
  auto m = match(table.fields[field], value);
  if (!m) return 0;
  const FindKey key{tableSlot(table), field, searchKey(table.fields[field], value), except};
  const auto learnt = finds_.find(key);
  long long recno = 0;
  // Any find forgets what was looked ahead to: the find that found `after`
  // is the last one, and learnt that nothing below it matched.
  if (ahead && ahead->key == key && ahead->passed && ahead->next != 0 && learnt != finds_.end() &&
      learnt->second.snapshot == ahead->snapshot) {
    recno = ahead->next;  // its row was kept by the statement that found it
    learnt->second.from = recno;
  } else {
    PgStatement s = findStatement(table, m->first, m->second, except, learnt != finds_.end() ? learnt->second.from : 0);
    PgRows r = query(s.sql, s.params);
    if (learnt != finds_.end() && learnt->second.from > 0 && r.text(0, 0) != learnt->second.snapshot) {
      // Another session's transaction ended meanwhile: it may have made a
      // record below the start match.
      s.params.back() = number(0);
      r = query(s.sql, s.params);
    }
    const auto rows = keep(table, r, 1);
    recno = rows.empty() ? 0 : rows.front();
    if (finds_.size() >= kMaxFinds) finds_.clear();
    finds_[key] = Learnt{r.text(0, 0), recno != 0 ? recno : std::numeric_limits<long long>::max()};
  }
  if (recno != 0) found_ = Found{key, recno, findStatement(table, m->first, std::move(m->second), except, recno + 1)};
  return recno;
}

void PgEngine::passing(int slot, long long recno, std::optional<std::size_t> field) {
  if (!ahead_ || ahead_->key.slot != slot) return;
  if (recno == ahead_->next && (!field || *field == ahead_->key.field))
    ahead_.reset();
  else if (recno == ahead_->after && field == ahead_->key.field)
    ahead_->passed = true;
}

long long PgEngine::countMatching(const tables::Table& table, std::size_t field, const Value& value) {
  const auto m = match(table.fields[field], value);
  if (!m) return 0;
  return query("SELECT count(*) FROM " + name(table.name) + " WHERE " + m->first, m->second).integer(0, 0);
}

bool PgEngine::tryLock(int tableSlot, long long recno) {
  const long long key = FileLocks::offsetOf(tableSlot, recno);
  if (held_.count(key)) return true;
  // Let go inside this transaction but still held until it ends: this
  // session's again without asking the server (which would stack it).
  if (auto it = std::find(pending_.begin(), pending_.end(), key); it != pending_.end()) {
    pending_.erase(it);
    held_.insert(key);
    return true;
  }
  PgRows r = query("SELECT pg_try_advisory_lock($1)", {number(key)});
  if (r.text(0, 0) != "t") return false;
  held_.insert(key);
  return true;
}

std::optional<bool> PgEngine::tryLockAndRead(const tables::Table& table, int tableSlot, long long recno,
                                             std::vector<Value>& fields) {
  const long long key = FileLocks::offsetOf(tableSlot, recno);
  if (held_.count(key) || std::find(pending_.begin(), pending_.end(), key) != pending_.end())
    return Engine::tryLockAndRead(table, tableSlot, recno, fields);
  // Two statements in one round trip: the read is the second, so it sees
  // what was committed before the lock came free (READ COMMITTED takes a
  // snapshot per statement).
  kept_.erase({tableSlot, recno});
  std::vector<PgStatement> statements{
      {"SELECT pg_try_advisory_lock($1)", {number(key)}},
      {"SELECT " + columns(table) + " FROM " + name(table.name) + " WHERE RECNO = $1", {number(recno)}}};
  // The record the last find found: the next match past it comes along.
  const bool found = found_ && found_->key.slot == tableSlot && found_->recno == recno;
  if (found) statements.push_back(found_->past);
  const std::vector<PgRows> r = retrying([&] { return flush(statements); });
  if (found) {
    const auto next = keep(table, r[2], 1);
    ahead_ = Ahead{found_->key, recno, r[2].text(0, 0), next.empty() ? 0 : next.front(), false};
  }
  if (r[0].text(0, 0) != "t") return std::nullopt;
  held_.insert(key);
  if (r[1].size() == 0) return false;
  decode(table, r[1], 0, 1, fields);
  return true;
}

void PgEngine::unlock(int tableSlot, long long recno) {
  const long long key = FileLocks::offsetOf(tableSlot, recno);
  if (held_.erase(key) == 0 || conn_->lost()) return;  // a lost session took its locks with it
  if (depth_ > 0) {
    // Held until the transaction ends (strict two-phase locking): the rows
    // it wrote are not committed before, and a decision another session
    // takes under this lock must see them.
    pending_.push_back(key);
    return;
  }
  send("SELECT pg_advisory_unlock($1)", {number(key)});
}

}  // namespace rodo::data
