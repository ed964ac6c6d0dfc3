// Work areas: a current record, an order and positional access that reads
// only pages of record numbers around the rows asked for, anchored at the
// nearest page already known or at either end of the table.
#include <algorithm>
#include <climits>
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
  // The pages' rows are estimated: one region, walked from its own pages
  // only, until a walk reaching an end of the order numbers it again.
  bool estimated = false;
  std::vector<long long> sample;  // of the order, taken when first needed
  long long renumbered = 0;       // every move of the numbering, added up

  void clearPages() {
    pages.clear();
    estimated = false;
    sample.clear();
  }
  void clearOrder() {
    count = -1;
    clearPages();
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
    cache_->clearPages();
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

bool WorkArea::estimable() const { return !narrowed(view_) && db_.options_.samplePoints > 0; }

const std::vector<long long>& WorkArea::page(long long index) {
  static const std::vector<long long> none;
  Cache& c = *cache_;
  if (auto it = c.pages.find(index); it != c.pages.end()) return it->second;
  const long long n = knownCount();
  const long long start = index * kPage;
  const long long end = std::min(start + kPage, n);
  if (start < 0 || start >= n) return none;
  const long long want = end - start;
  const long long near = db_.options_.countedRows;

  // The cheapest way there: from the top, from the bottom, or from the
  // nearest page already read (each costs about the records it skips).
  const bool fromTop = start <= n - end;
  const long long endSkip = fromTop ? start : n - end;
  bool forward = fromTop;
  long long anchor = 0, anchorRow = 0;
  long long skipped = LLONG_MAX;
  for (const auto& [p, rows] : c.pages) {
    if (rows.empty()) continue;
    if (p < index) {
      const long long last = p * kPage + static_cast<long long>(rows.size()) - 1;
      const long long gap = start - last - 1;
      if (gap >= 0 && gap < skipped) forward = true, anchor = rows.back(), anchorRow = last, skipped = gap;
    } else {
      const long long gap = p * kPage - end;
      if (gap >= 0 && gap < skipped) forward = false, anchor = rows.front(), anchorRow = p * kPage, skipped = gap;
    }
  }
  // Estimated rows are walked from their own pages only (an end is counted
  // from, and would number them differently), as far as counted rows reach.
  // Farther from every page known and from both ends (the scroll bar
  // dragged), the page is sought by the order's sample.
  const bool fromPage = anchor != 0 && (c.estimated ? skipped <= near : skipped < endSkip);
  if ((fromPage ? skipped : endSkip) > near && estimable() && jump(index)) {
    auto it = c.pages.find(index);
    return it != c.pages.end() ? it->second : none;
  }
  if (!fromPage) {
    if (c.estimated) c.clearPages();  // counted from the end from here on
    forward = fromTop, anchor = 0, skipped = endSkip;
  }
  // Estimated, a page at an end of the order looks one record further: is
  // it really the end?
  const bool edge = c.estimated && (forward ? end == n : start == 0);
  auto got = db_.engine_->scan(*def_, view_, forward, anchor, skipped, want + (edge ? 1 : 0));
  if (anchor != 0 && got && c.estimated && static_cast<long long>(got->size()) != want) {
    // The order ends elsewhere than the estimate put it.
    renumber(anchor, anchorRow, forward);
    return none;
  }
  if (anchor != 0 && (!got || static_cast<long long>(got->size()) != want)) {
    // The page known is stale (another session changed the table): start over
    // from an end of the table.
    c.clearPages();
    c.count = db_.engine_->count(*def_, view_);
    return page(index);
  }
  std::vector<long long> rows = got ? std::move(*got) : std::vector<long long>{};
  if (!forward) std::reverse(rows.begin(), rows.end());
  return keepPage(index, std::move(rows));
}

bool WorkArea::jump(long long index) {
  Cache& c = *cache_;
  const long long n = knownCount();
  if (c.sample.empty()) c.sample = db_.engine_->sample(*def_, view_, db_.options_.samplePoints);
  if (c.sample.empty()) return false;
  const long long start = index * kPage;
  const long long end = std::min(start + kPage, n);
  const auto points = static_cast<long long>(c.sample.size());
  // The sampled record about as far into the order as the row into the
  // table starts the page (never the last page: that one is near an end).
  const long long anchor = c.sample[static_cast<std::size_t>(std::clamp<long long>(start * points / n, 0, points - 1))];
  const long long want = end - start;
  auto ahead = db_.engine_->scan(*def_, view_, true, anchor, 0, want - 1);
  if (!ahead) {  // deleted since sampled
    c.sample.clear();
    return false;
  }
  c.pages.clear();
  c.estimated = true;
  if (static_cast<long long>(ahead->size()) + 1 != want) {  // the order ends before the page does
    renumber(anchor, start, true);
    return true;
  }
  std::vector<long long> rows{anchor};
  rows.insert(rows.end(), ahead->begin(), ahead->end());
  keepPage(index, std::move(rows));
  return true;
}

std::optional<long long> WorkArea::countedRow(long long recno, bool fromEnd) {
  const std::optional<long long> n = db_.engine_->position(*def_, view_, recno, fromEnd, -1);
  if (!n) return std::nullopt;
  return fromEnd ? knownCount() - 1 - *n : *n;
}

void WorkArea::renumber(long long anchor, long long row, bool fromEnd) {
  Cache& c = *cache_;
  c.count = db_.engine_->count(*def_, view_);
  const std::optional<long long> counted = countedRow(anchor, fromEnd);
  c.estimated = false;
  if (!counted) {  // gone since: the next page is walked from an end
    c.clearPages();
    return;
  }
  const long long shift = *counted - row;
  // Every row known moves by the shift; the pages it leaves whole stay.
  std::map<long long, std::vector<long long>> moved;
  for (const auto& [p, rows] : c.pages)
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (const long long r = p * kPage + static_cast<long long>(i) + shift; r >= 0 && r < c.count)
        moved[r / kPage].push_back(rows[i]);
  c.pages.clear();
  for (auto& [p, rows] : moved)
    if (static_cast<long long>(rows.size()) == std::min(kPage, c.count - p * kPage))
      c.pages.emplace(p, std::move(rows));
  c.renumbered += shift;
  keepPageAround(anchor, *counted);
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

long long WorkArea::keepPageAround(long long recno, long long row) {
  Cache& c = *cache_;
  const long long index = row / kPage;
  if (c.pages.contains(index)) return row;
  const long long start = index * kPage;
  const long long n = knownCount();
  const long long end = std::min(start + kPage, n);
  if (row >= end) return row;  // counted before another session's commit: walked to when asked for
  // The records before and after it in the order, sought from its own key:
  // the screen around a record costs its page, not the records in front.
  // An estimated row looks one record past an end of the order it claims.
  const long long before = row - start, after = end - row - 1;
  const long long more = c.estimated ? 1 : 0;
  auto back = db_.engine_->scan(*def_, view_, false, recno, 0, before + (start == 0 ? more : 0));
  auto ahead = db_.engine_->scan(*def_, view_, true, recno, 0, after + (end == n ? more : 0));
  if (!back || !ahead) return row;
  const auto b = static_cast<long long>(back->size()), a = static_cast<long long>(ahead->size());
  if (c.estimated && (b != before || a != after)) {
    // The estimate was off near an end of the order: the row is counted.
    const std::optional<long long> counted = b < before   ? std::optional(b)
                                             : a < after  ? std::optional(n - 1 - a)
                                             : b > before ? countedRow(recno, false)
                                                          : countedRow(recno, true);
    c.clearPages();
    return counted ? keepPageAround(recno, *counted) : row;
  }
  // Fewer of them: another session changed the table since the count.
  if (b != before || a != after) return row;
  std::vector<long long> rows(back->rbegin(), back->rend());
  rows.push_back(recno);
  rows.insert(rows.end(), ahead->begin(), ahead->end());
  keepPage(index, std::move(rows));
  return row;
}

long long WorkArea::recnoAt(long long row) {
  // Other sessions' commits are looked for by count(), once for a screen of
  // rows rather than once per row.
  fresh(false);
  Cache& c = *cache_;
  // A walk may number the rows again (once: the rows are counted then): the
  // row asked for moves with them.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (row < 0 || row >= knownCount()) return 0;
    const long long shift = c.renumbered;
    const std::vector<long long>& rows = page(row / kPage);
    if (c.renumbered != shift) {
      row += c.renumbered - shift;
      continue;
    }
    const auto i = static_cast<std::size_t>(row % kPage);
    return i < rows.size() ? rows[i] : 0;
  }
  return 0;
}

long long WorkArea::renumbered() const { return cache_->renumbered; }

long long WorkArea::rowOf(long long recno) {
  if (recno <= 0) return -1;
  Cache& c = fresh(true);
  auto known = [&]() -> long long {
    for (const auto& [p, rows] : c.pages)
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == recno) return p * kPage + static_cast<long long>(i);
    return -1;
  };
  if (const long long row = known(); row >= 0) return row;
  // A record just appended or saved is often first or last: two cheap pages
  // before counting the records in front of it.
  const long long n = knownCount();
  if (n > 0) {
    page((n - 1) / kPage);
    page(0);
    if (const long long row = known(); row >= 0) return row;
  }
  if (!estimable()) {
    const std::optional<long long> row = db_.engine_->position(*def_, view_, recno, false, -1);
    return row ? keepPageAround(recno, *row) : -1;
  }
  // Counted when near an end (from the nearer one), else estimated from the
  // order's sample: how many sampled records come before it.
  const long long near = db_.options_.countedRows;
  const std::optional<long long> before = db_.engine_->position(*def_, view_, recno, false, near);
  if (!before) return -1;
  std::optional<long long> row;
  if (*before < near) row = *before;
  if (!row) {
    const std::optional<long long> after = db_.engine_->position(*def_, view_, recno, true, near);
    if (!after) return -1;
    if (*after < near) row = n - 1 - *after;
  }
  if (row) {
    if (c.estimated) c.clearPages();
    return keepPageAround(recno, *row);
  }
  if (c.sample.empty()) c.sample = db_.engine_->sample(*def_, view_, db_.options_.samplePoints);
  const auto points = static_cast<long long>(c.sample.size());
  const std::optional<long long> rank = points > 0 ? db_.engine_->rank(*def_, view_, recno, c.sample)
                                                   : db_.engine_->position(*def_, view_, recno, false, -1);
  if (!rank) return -1;
  std::vector<long long> sample = std::move(c.sample);  // kept: the same order, nothing committed since
  c.clearPages();
  c.sample = std::move(sample);
  if (points == 0) return keepPageAround(recno, *rank);
  // At least `near` records lie on either side: the estimate keeps to that.
  c.estimated = true;
  return keepPageAround(recno, std::clamp((2 * *rank + 1) * n / (2 * points), near, n - 1 - near));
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
