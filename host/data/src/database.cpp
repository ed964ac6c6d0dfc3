/*
 * Holds the state of one session above an Engine: the open work areas by number, the current one,
 * the record locks held, the depth of nested transactions and the one query that xql() may leave
 * open. Tables are looked up in the catalog, then the engine searches or locks by field index,
 * slot and record number. Transactions tie these parts together: an unfinished one undoes the
 * pending history, the engine's changes and the locks taken inside it, then has the open areas
 * refreshed. Transactions must end innermost first.
 */
#include "rodo/data/database.h"

#include <algorithm>
#include <thread>

#include "catalog.h"
#include "engine.h"
#include "field_values.h"
#include "history_log.h"
#include "pg_connection.h"
#include "pg_engine.h"
#include "sqlite_engine.h"
#include "xql.h"

namespace rodo::data {

struct Database::QueryState {
  int area = 0;      // the work area XQL opened, 0 when no query is open
  int previous = 0;  // the work area current before the query
};

std::unique_ptr<Database> Database::openSqlite(const std::filesystem::path& file, OpenOptions options) {
  return std::make_unique<Database>(Key{}, SqliteEngine::open(file, options.readOnly), options);
}

std::unique_ptr<Database> Database::openPostgres(const std::string& conninfo, OpenOptions options) {
  return std::make_unique<Database>(Key{}, PgEngine::open(checkedConninfo(conninfo)), options);
}

std::string Database::describe() const { return engine_->describe(); }

long long Database::externalVersion() { return engine_->externalVersion(); }

void Database::setWaitHook(WaitHook hook) { engine_->setWaitHook(std::move(hook)); }

Database::Database(Key, std::unique_ptr<Engine> engine, OpenOptions options)
    : engine_(std::move(engine)),
      options_(options),
      query_(std::make_unique<QueryState>()),
      alive_(std::make_shared<Database*>(this)) {
  // Read-only wins over a request for history. history_ then stays null, which is why its uses
  // below are guarded.
  if (options_.recordHistory && !options_.readOnly) history_ = std::make_unique<HistoryLog>(*this, *engine_);
}

Database::~Database() {
  withdrawFunctions();
  // The areas were handed a reference to this Database, so they go while it and its engine still
  // exist.
  areas_.clear();
  if (transactionDepth_ > 0) {
    try {
      engine_->rollback();
    } catch (const Error&) {
    }
  }
}

WorkArea& Database::open(std::string_view table) {
  WorkArea& area = openUnpositioned(table);
  area.goTop();
  return area;
}

WorkArea& Database::openUnpositioned(std::string_view table) {
  const tables::Table& def = tableNamed(table);
  // Closing an area does not give its number back, so a number kept after close() finds nothing in
  // area() rather than a table opened later.
  const int number = ++lastNumber_;
  auto& area = areas_[number] = std::make_unique<WorkArea>(WorkArea::Key{}, *this, number, def);
  // Set once the area exists: a constructor that throws leaves the earlier area current.
  current_ = number;
  return *area;
}

void Database::close(int number) {
  if (areas_.erase(number) == 0) return;
  // No neighbour takes over. current() throws until another area is selected or opened.
  if (current_ == number) current_ = 0;
  // Closing the query's area by its number also ends the query, so a later xqlClose() has nothing
  // to do.
  if (query_->area == number) query_->area = 0;
}

WorkArea* Database::area(int number) {
  auto it = areas_.find(number);
  return it == areas_.end() ? nullptr : it->second.get();
}

WorkArea& Database::current() {
  WorkArea* a = area(current_);
  if (!a) throw Error("Nie wybrano obszaru roboczego (żadna tabela nie jest otwarta jako bieżąca).");
  return *a;
}

void Database::select(int number) {
  if (!area(number)) throw Error("Obszar roboczy nr " + std::to_string(number) + " nie jest otwarty.");
  current_ = number;
}

// The counters are raised, not reset, so a version remembered earlier does not match again. All
// tables are included because no list is kept here of those a transaction changed.
void Database::touchedAll() {
  for (long long& v : rowVersions_) ++v;
  for (long long& v : orderVersions_) ++v;
}

void Database::rolledBack() {
  touchedAll();
  // A record appended inside the transaction is gone again.
  for (auto& [number, a] : areas_) a->refresh();
}

// The outermost level begins a transaction, a deeper one sets a savepoint named by its depth:
// opened at depth 1, it gets level 2 and calls savepoint(2). heldBefore_ copies the lock list so
// that a rollback can tell which locks came later.
Database::Transaction::Transaction(Database& db) : db_(db), level_(db.transactionDepth_ + 1), heldBefore_(db.locks_) {
  if (level_ == 1)
    db_.engine_->begin();
  else
    db_.engine_->savepoint(level_);
  // Raised after the engine has agreed. If begin() or savepoint() throws, no destructor runs for
  // this object to lower it again.
  db_.transactionDepth_ = level_;
  if (db_.history_) historyMark_ = level_ == 1 ? 0 : db_.history_->mark();
}

void Database::Transaction::commit() {
  // A throw anywhere in commit() leaves done_ false, so the destructor still rolls back.
  // Committing level 1 while level 2 is open is refused by the depth check.
  if (done_) throw Error("Transakcja została już zakończona.");
  if (db_.transactionDepth_ != level_) throw Error("Transakcja wewnętrzna nie została zakończona.");
  if (level_ == 1) {
    // The history of the changes goes with them, or neither does.
    if (db_.history_) db_.history_->flush();
    db_.engine_->commit();
  } else {
    // Releasing a savepoint only hands its changes to the enclosing level, which may still roll
    // back; the history therefore waits for the outermost commit.
    db_.engine_->release(level_);
  }
  db_.transactionDepth_ = level_ - 1;
  done_ = true;
}

Database::Transaction::~Transaction() {
  if (done_) return;
  if (db_.history_) {
    if (level_ == 1)
      db_.history_->clear();
    else
      db_.history_->rollbackTo(historyMark_);
  }
  try {
    if (level_ == 1)
      db_.engine_->rollback();
    else
      db_.engine_->rollbackTo(level_);
  } catch (const Error&) {
    // Nothing more can be done here; SQLite rolls back on its own when the
    // connection closes.
  }
  db_.transactionDepth_ = level_ - 1;
  try {
    // A copy, because the loop erases from locks_ itself. With (2, 10) held before and (2, 11)
    // taken inside, only (2, 11) is given up. This follows the engine's rollback, so another
    // session gets the record after the changes are undone.
    const auto held = db_.locks_;
    for (const auto& lock : held)
      if (std::find(heldBefore_.begin(), heldBefore_.end(), lock) == heldBefore_.end()) {
        db_.locks_.erase(std::find(db_.locks_.begin(), db_.locks_.end(), lock));
        db_.engine_->unlock(lock.first, lock.second);
      }
    db_.rolledBack();
  } catch (const Error&) {
  }
}

// Looks only at this session's own list: false does not mean that the record is free.
bool Database::holdsLock(std::string_view table, long long recno) const {
  const tables::Table* t = findTable(table);
  if (!t) return false;
  const std::pair<int, long long> key{tableSlot(*t), recno};
  return std::find(locks_.begin(), locks_.end(), key) != locks_.end();
}

bool Database::tryLock(std::string_view table, long long recno) {
  const tables::Table& t = tableNamed(table);
  if (recno <= 0) return false;
  // Locks are not counted. Asking twice adds one entry, and a single unlock() gives the record up.
  if (holdsLock(table, recno)) return true;
  const int slot = tableSlot(t);
  if (!engine_->tryLock(slot, recno)) return false;
  locks_.emplace_back(slot, recno);
  return true;
}

// Tries at least once, even with a wait of 0. The pauses double from 10 ms to at most 100 ms; for
// a wait of 100 ms they are about 10, 20, 40 and the remaining 30, followed by a last try.
bool Database::lockWait(std::string_view table, long long recno, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait;
  auto pause = std::chrono::milliseconds(10);
  for (;;) {
    if (tryLock(table, recno)) return true;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

void Database::unlock(std::string_view table, long long recno) {
  const tables::Table* t = findTable(table);
  if (!t) return;
  const std::pair<int, long long> key{tableSlot(*t), recno};
  auto it = std::find(locks_.begin(), locks_.end(), key);
  // A lock this session does not hold is left alone and the engine is not called.
  if (it == locks_.end()) return;
  locks_.erase(it);
  engine_->unlock(key.first, key.second);
}

bool Database::exists(std::string_view table, std::string_view condition, long long except) {
  const tables::Table& t = tableNamed(table);
  const xql::Condition c = xql::parseCondition(condition);
  const auto field = fieldIndex(t, c.field);
  if (!field) throw Error("Tabela „" + std::string(t.name) + "” nie ma pola „" + c.field + "”.");
  // find() answers 0 for no match. Passing a record's own number as `except` keeps it from
  // counting as its own duplicate.
  return engine_->find(t, *field, toSearched(t.fields[*field], c.value), except) != 0;
}

// Answers an empty text when the names pass, else the message for the first field that fails. An
// empty `before` makes every filled dictionary name count as changed.
std::string Database::checkDictionaryNames(WorkArea& area, const std::vector<Value>& before) {
  const tables::Table& def = area.definition();
  const std::vector<Value> now = area.record();
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const tables::Field& f = def.fields[i];
    if (f.dictionary.empty() || !now[i].isText()) continue;
    const std::string_view wanted = trimTrailingBlanks(now[i].asText());
    if (trimBlanks(wanted).empty()) continue;
    // An unchanged name is not looked up, so a record can still be saved after its old name has
    // left the dictionary.
    if (i < before.size() && before[i].isText() && trimTrailingBlanks(before[i].asText()) == wanted) continue;
    const tables::Table& dictionary = tableNamed(f.dictionary);
    const std::string named = std::string(dictionary.entry) + " „" + std::string(trimBlanks(wanted)) + "”: ";
    const std::string gone = named +
                             "tej nazwy nie ma już w słowniku, ponieważ inny użytkownik w międzyczasie ją zmienił "
                             "lub usunął. Zmiany nie zostały zapisane i pozostają w formularzu; wybierz pozycję "
                             "ponownie z listy.";
    // The entry found may be renamed before its lock is had; another entry
    // may then bear the name (a rename back): a few looks settle it.
    bool held = false;
    for (int look = 0; look < 3 && !held; ++look) {
      const long long entry = engine_->find(dictionary, 0, Value(std::string(wanted)), 0);
      if (entry == 0) return gone;
      // A lock the session already had must outlast this check; only one taken here is released.
      const bool hadLock = holdsLock(dictionary.name, entry);
      if (!lockWait(dictionary.name, entry, options_.forceLockWait))
        return named +
               "tę pozycję słownika właśnie zmienia inny użytkownik. Zmiany nie zostały zapisane i pozostają w "
               "formularzu; spróbuj ponownie za chwilę.";
      std::vector<Value> fields;
      // Read again under the lock and past any cached rows: if entry 7 was renamed after find(),
      // its name no longer matches and the next look may find entry 9 or none.
      held = engine_->readCurrent(dictionary, entry, fields) && fields[0].isText() &&
             trimTrailingBlanks(fields[0].asText()) == wanted;
      if (!hadLock) unlock(dictionary.name, entry);
    }
    if (!held) return gone;
  }
  return {};
}

std::string Database::literal(const Value& value) { return xql::literal(value); }

// Finds one record and leaves its area current, reusing the query's area when the table is the
// same. The search comes before any change of areas, so a malformed query or unknown field throws
// with them untouched.
bool Database::xql(std::string_view templ, const Value& value) {
  const xql::Query q = xql::parseQuery(xql::fill(templ, value));
  const tables::Table& t = tableNamed(q.table);
  const auto field = fieldIndex(t, q.condition.field);
  if (!field) throw Error("Tabela „" + std::string(t.name) + "” nie ma pola „" + q.condition.field + "”.");
  const long long recno = engine_->find(t, *field, toSearched(t.fields[*field], q.condition.value), 0);

  WorkArea* open = area(query_->area);
  if (recno == 0) {
    // Nothing found: a query left open by an earlier XQL ends here, so that
    // nothing is left to close.
    if (open) {
      // Noted before close(), which sets both numbers to 0.
      const bool wasCurrent = current_ == query_->area;
      close(query_->area);
      if (wasCurrent && area(query_->previous)) current_ = query_->previous;
    }
    return false;
  }
  if (!open || open->table() != t.name) {
    // With area 3 current, a first query opens 4 and remembers 3. A query on another table while 4
    // is current closes it, opens 5 and still remembers 3; had area 6 been selected meanwhile, 6
    // would be remembered.
    const int previous = open && current_ == query_->area ? query_->previous : current_;
    if (open) close(query_->area);
    open = &openUnpositioned(t.name);  // placed on the found record below
    query_->area = open->number();
    query_->previous = previous;
  } else if (current_ != query_->area) {
    query_->previous = current_;
  }
  open->goTo(recno);
  current_ = open->number();
  return true;
}

void Database::xqlClose() {
  if (!area(query_->area)) return;
  const int previous = query_->previous;
  close(query_->area);
  // If the earlier area has been closed too, current_ stays as close() left it.
  if (area(previous)) current_ = previous;
}

}  // namespace rodo::data
