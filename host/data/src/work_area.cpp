// Work areas: a current record, an order and positional access that reads
// only pages of record numbers around the rows asked for, anchored at the
// nearest page already known or at either end of the table.
#include <algorithm>
#include <cstdlib>

#include "catalog.h"
#include "engine.h"
#include "field_values.h"
#include "history_log.h"
#include "rodo/data/database.h"
#include "view_sql.h"

namespace rodo::data {
namespace {

constexpr long long kPage = 32;
constexpr std::size_t kMaxPages = 64;

}  // namespace

struct WorkArea::Cache {
  long long rowVersion = -1;  // this session's versions of the table
  long long orderVersion = -1;
  long long external = -1;  // other sessions' commits, as the engine counts them
  bool rowValid = false;
  std::vector<Value> row;  // the fields of the current record
  long long count = -1;
  std::map<long long, std::vector<long long>> pages;  // page number -> record numbers

  void clearOrder() {
    count = -1;
    pages.clear();
  }
  void clear() {
    rowValid = false;
    clearOrder();
  }
};

WorkArea::WorkArea(Key, Database& db, int number, const tables::Table& table)
    : db_(db), number_(number), table_(table.name), def_(&table), cache_(std::make_shared<Cache>()) {}

WorkArea::Cache& WorkArea::fresh(bool external) {
  Cache& c = *cache_;
  const int slot = tableSlot(*def_);
  if (const long long v = db_.rowVersion(slot); c.rowVersion != v) {
    c.rowValid = false;
    c.rowVersion = v;
  }
  if (const long long v = db_.orderVersion(slot); c.orderVersion != v) {
    c.clearOrder();
    c.orderVersion = v;
  }
  if (external) {
    const long long e = db_.engine_->externalVersion();
    if (c.external != e) {
      c.clear();
      c.external = e;
    }
  }
  return c;
}

void WorkArea::place(long long recno) {
  Cache& c = fresh(false);
  c.rowValid = false;
  recno_ = recno;
  loadRow();
}

void WorkArea::loadRow(bool current) {
  Cache& c = *cache_;
  if (recno_ != 0) {
    ++db_.reads_;
    if (!(current ? db_.engine_->readCurrent(*def_, recno_, c.row) : db_.engine_->read(*def_, recno_, c.row)))
      recno_ = 0;
  }
  if (recno_ == 0) {
    c.row.clear();
    for (const tables::Field& f : def_->fields) c.row.push_back(emptyValue(f));
  }
  c.rowValid = true;
}

void WorkArea::goTo(long long recno) { place(recno > 0 ? recno : 0); }

void WorkArea::goTop() {
  auto r = db_.engine_->scan(*def_, view_, true, 0, 0, 1);
  place(r && !r->empty() ? r->front() : 0);
}

void WorkArea::goBottom() {
  auto r = db_.engine_->scan(*def_, view_, false, 0, 0, 1);
  place(r && !r->empty() ? r->front() : 0);
}

void WorkArea::skip(long long n) {
  if (n == 0) {
    place(recno_);
    return;
  }
  if (recno_ == 0 && n > 0) return;
  // From the end (just past the last record), moving back reaches the last
  // records.
  auto r = db_.engine_->scan(*def_, view_, n > 0, recno_, std::llabs(n) - 1, 1);
  place(r && !r->empty() ? r->front() : 0);
}

void WorkArea::setOrder(int order) {
  View v = view_;
  v.order = order;
  setView(std::move(v));
}

void WorkArea::setView(View view) {
  if (view.order < 0 || view.order > static_cast<int>(def_->sortFields.size()))
    throw Error("Tabela „" + table_ + "” nie ma porządku nr " + std::to_string(view.order) + ".");
  checkFilter(*def_, view);
  // Another order of the same records (a click on a column header) keeps
  // their count: only the pages go.
  const bool sameRecords = view.find == view_.find && view.filter == view_.filter;
  view_ = std::move(view);
  if (sameRecords)
    cache_->pages.clear();
  else
    cache_->clearOrder();
}

long long WorkArea::count() {
  fresh(true);
  return knownCount();
}

long long WorkArea::knownCount() {
  Cache& c = *cache_;
  if (c.count < 0) c.count = db_.engine_->count(*def_, view_);
  return c.count;
}

const std::vector<long long>& WorkArea::page(long long index) {
  static const std::vector<long long> none;
  Cache& c = *cache_;
  if (auto it = c.pages.find(index); it != c.pages.end()) return it->second;
  const long long n = knownCount();
  const long long start = index * kPage;
  const long long end = std::min(start + kPage, n);
  if (start >= n) return none;
  const long long want = end - start;

  // The cheapest way there: from the top, from the bottom, or from the
  // nearest page already read (each costs about the records it skips).
  bool forward = start <= n - end;
  long long anchor = 0;
  long long skipped = forward ? start : n - end;
  for (const auto& [p, rows] : c.pages) {
    if (rows.empty()) continue;
    if (p < index) {
      const long long gap = start - (p * kPage + static_cast<long long>(rows.size()));
      if (gap >= 0 && gap < skipped) forward = true, anchor = rows.back(), skipped = gap;
    } else {
      const long long gap = p * kPage - end;
      if (gap >= 0 && gap < skipped) forward = false, anchor = rows.front(), skipped = gap;
    }
  }
  auto got = db_.engine_->scan(*def_, view_, forward, anchor, skipped, want);
  if (anchor != 0 && (!got || static_cast<long long>(got->size()) != want)) {
    // The page known is stale (another session changed the table): start over
    // from an end of the table.
    c.pages.clear();
    c.count = db_.engine_->count(*def_, view_);
    return page(index);
  }
  std::vector<long long> rows = got ? std::move(*got) : std::vector<long long>{};
  if (!forward) std::reverse(rows.begin(), rows.end());
  return keepPage(index, std::move(rows));
}

const std::vector<long long>& WorkArea::keepPage(long long index, std::vector<long long> rows) {
  Cache& c = *cache_;
  if (c.pages.size() >= kMaxPages) {
    auto farthest = std::max_element(c.pages.begin(), c.pages.end(), [&](const auto& a, const auto& b) {
      return std::llabs(a.first - index) < std::llabs(b.first - index);
    });
    c.pages.erase(farthest);
  }
  return c.pages.insert_or_assign(index, std::move(rows)).first->second;
}

void WorkArea::keepPageAround(long long recno, long long row) {
  const long long index = row / kPage;
  if (cache_->pages.contains(index)) return;
  const long long start = index * kPage;
  const long long end = std::min(start + kPage, knownCount());
  if (row >= end) return;  // counted before another session's commit: walked to when asked for
  // The records before and after it in the order, sought from its own key:
  // the screen around a record costs its page, not the records in front.
  const long long before = row - start, after = end - row - 1;
  auto back = db_.engine_->scan(*def_, view_, false, recno, 0, before);
  auto ahead = db_.engine_->scan(*def_, view_, true, recno, 0, after);
  // Fewer of them: another session changed the table since the count.
  if (!back || !ahead || static_cast<long long>(back->size()) != before ||
      static_cast<long long>(ahead->size()) != after)
    return;
  std::vector<long long> rows(back->rbegin(), back->rend());
  rows.push_back(recno);
  rows.insert(rows.end(), ahead->begin(), ahead->end());
  keepPage(index, std::move(rows));
}

long long WorkArea::recnoAt(long long row) {
  // Other sessions' commits are looked for by count(), once for a screen of
  // rows rather than once per row.
  fresh(false);
  if (row < 0 || row >= knownCount()) return 0;
  const std::vector<long long>& rows = page(row / kPage);
  const auto i = static_cast<std::size_t>(row % kPage);
  return i < rows.size() ? rows[i] : 0;
}

long long WorkArea::rowOf(long long recno) {
  if (recno <= 0) return -1;
  fresh(true);
  auto known = [&]() -> long long {
    for (const auto& [p, rows] : cache_->pages)
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == recno) return p * kPage + static_cast<long long>(i);
    return -1;
  };
  if (const long long row = known(); row >= 0) return row;
  // A record just appended or saved is often first or last: two cheap pages
  // before counting the records in front of it.
  if (const long long n = knownCount(); n > 0) {
    page((n - 1) / kPage);
    page(0);
    if (const long long row = known(); row >= 0) return row;
  }
  const std::optional<long long> row = db_.engine_->position(*def_, view_, recno);
  if (!row) return -1;
  keepPageAround(recno, *row);
  return *row;
}

Value WorkArea::field(std::string_view name) {
  const auto i = fieldIndex(*def_, name);
  if (!i) throw Error("Tabela „" + table_ + "” nie ma pola „" + std::string(name) + "”.");
  Cache& c = fresh(false);
  if (!c.rowValid) loadRow();
  return c.row[*i];
}

const std::vector<Value>& WorkArea::record() {
  Cache& c = fresh(false);
  if (!c.rowValid) loadRow();
  return c.row;
}

bool WorkArea::lock(std::chrono::milliseconds wait) {
  const long long recno = recno_;
  if (recno == 0) return false;
  if (db_.holdsLock(table_, recno)) return true;
  Cache& c = fresh(false);
  const int slot = tableSlot(*def_);
  ++db_.reads_;
  std::optional<bool> read = db_.engine_->tryLockAndRead(*def_, slot, recno, c.row);
  if (read) {
    db_.locks_.emplace_back(slot, recno);
  } else {
    if (wait.count() <= 0 || !db_.lockWait(table_, recno, wait)) return false;
    read = db_.engine_->readCurrent(*def_, recno, c.row);
  }
  c.rowValid = true;
  if (*read) return true;
  db_.unlock(table_, recno);  // deleted by another user meanwhile
  recno_ = 0;
  loadRow();
  return false;
}

void WorkArea::setField(std::string_view name, const Value& value) {
  const auto i = fieldIndex(*def_, name);
  if (!i) throw Error("Tabela „" + table_ + "” nie ma pola „" + std::string(name) + "”.");
  const tables::Field& f = def_->fields[*i];
  if (recno_ == 0) throw Error("Brak bieżącego rekordu w tabeli „" + table_ + "”: nie ma czego zapisać.");
  if (!db_.holdsLock(table_, recno_)) throw Error("Zapis pola „" + std::string(f.name) + "” wymaga blokady rekordu.");
  const Value stored = toStored(f, value);
  // A write outside a transaction is one of its own, so that its history
  // entry goes with it.
  HistoryLog* history = db_.historyLog();
  std::optional<Database::Transaction> own;
  if (history && !db_.inTransaction()) own.emplace(db_);
  // Writing a sort field its own value again (a form writes every field)
  // keeps the known orders.
  const Cache& c = fresh(false);
  // A sort field places the record; a searched field or a date (which a
  // filter may look at) decides whether a narrowed view shows it.
  const auto among = [&](std::span<const std::string_view> fields) {
    return std::any_of(fields.begin(), fields.end(), [&](std::string_view s) { return sameName(s, f.name); });
  };
  const bool placing = among(def_->sortFields) || among(def_->findFields) || f.kind == tables::Kind::Date;
  const bool reorders = placing && !(c.rowValid && c.row[*i] == stored);
  if (history) history->beforeWrite(*def_, recno_, c.rowValid ? &c.row : nullptr);
  if (!db_.engine_->write(*def_, *i, recno_, stored))
    throw Error("Rekord nr " + std::to_string(recno_) + " tabeli „" + table_ +
                "” już nie istnieje (usunął go inny użytkownik).");
  if (history) history->wrote(*def_, recno_, *i, stored);
  // A write of its own is done when committed (PostgreSQL sends it then).
  if (own) own->commit();
  ++db_.writes_;
  const bool known = c.rowValid;
  db_.touched(tableSlot(*def_), reorders);
  if (known) {
    // The row read under the lock, with this write: still what is stored.
    Cache& now = fresh(false);
    now.row[*i] = stored;
    now.rowValid = true;
  }
}

long long WorkArea::append() {
  HistoryLog* history = db_.historyLog();
  std::optional<Database::Transaction> own;
  if (history && !db_.inTransaction()) own.emplace(db_);
  const long long recno = db_.engine_->append(*def_);
  if (history) history->appended(*def_, recno);
  if (own) own->commit();
  db_.touched(tableSlot(*def_), true);
  place(recno);
  return recno;
}

void WorkArea::deleteCurrent() {
  if (recno_ == 0) throw Error("Brak bieżącego rekordu w tabeli „" + table_ + "”: nie ma czego usunąć.");
  const long long recno = recno_;
  // Never delete a record that another user is editing.
  const bool borrowed = !db_.holdsLock(table_, recno);
  if (borrowed && !db_.tryLock(table_, recno))
    throw Error(
        "Rekord jest używany przez innego użytkownika i nie może być teraz usunięty. Spróbuj ponownie później.");
  try {
    HistoryLog* history = db_.historyLog();
    std::optional<Database::Transaction> own;
    if (history && !db_.inTransaction()) own.emplace(db_);
    auto next = db_.engine_->scan(*def_, view_, true, recno, 0, 1);
    if (history) {
      // The last values, as stored under the lock.
      std::vector<Value> last;
      if (db_.engine_->readCurrent(*def_, recno, last)) history->deleting(*def_, recno, last);
    }
    db_.engine_->remove(*def_, recno);
    if (own) own->commit();
    db_.touched(tableSlot(*def_), true);
    db_.unlock(table_, recno);
    place(next && !next->empty() ? next->front() : 0);
  } catch (...) {
    if (borrowed) db_.unlock(table_, recno);
    throw;
  }
}

void WorkArea::refresh() {
  cache_->clear();
  place(recno_);
}

}  // namespace rodo::data
