// The storage engine behind the work areas: what the host needs from a
// database, in terms of tables, orders and record numbers. Work areas, record
// lock bookkeeping, transactions' nesting and XQL live above it, so that
// another engine (PostgreSQL) is one more implementation of this class.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rodo/data/view.h"
#include "rodo/runtime/value.h"
#include "rodo/tables/tables.h"

namespace rodo::data {

class Engine {
 public:
  virtual ~Engine() = default;

  // Where the database lives, for messages.
  virtual std::string describe() const = 0;

  // Transactions: the outermost level, and savepoints named by their depth
  // inside it. Every failure is a Polish rodo::Error.
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual void savepoint(int level) = 0;
  virtual void release(int level) = 0;
  virtual void rollbackTo(int level) = 0;

  // A number that changes whenever another session committed a change since
  // the last call; lets work areas drop rows cached from before.
  virtual long long externalVersion() = 0;

  // Reads between beginRead() and its endRead() (pairs nest) see one
  // committed state, looked at for other sessions' commits once: a paint or
  // a printout shows one moment. A write in between is never held back by
  // it. An engine whose reads cost nothing to keep apart ignores them.
  virtual void beginRead() {}
  virtual void endRead() noexcept {}

  // What to call while a statement waits for another session's lock (see
  // Database::setWaitHook); an engine that cannot wait that way ignores it.
  virtual void setWaitHook(std::function<void(std::chrono::milliseconds, bool)>) {}

  // Number of records of the view: of the whole table without scanning it
  // (its kept count), of a narrowed view by a query.
  virtual long long count(const tables::Table& table, const View& view) = 0;

  // Record numbers of the view in its order (record numbers, or its sort
  // field with record numbers breaking ties; descending walks the other way),
  // walking forward or backward through it. The walk starts right after
  // (forward) or before (backward) the anchor record, or at the first (last)
  // record when the anchor is 0; it skips `offset` records and answers at most
  // `limit`. The anchor need not be in the view (only its place in the order
  // counts); nothing when it does not exist.
  virtual std::optional<std::vector<long long>> scan(const tables::Table& table, const View& view, bool forward,
                                                     long long anchor, long long offset, long long limit) = 0;

  // Number of records of the view before this one (`fromEnd`: after it),
  // counted up to `limit` (negative: all of them), so that a count near an
  // end stops there; nothing when it does not exist or the view leaves it out.
  virtual std::optional<long long> position(const tables::Table& table, const View& view, long long recno, bool fromEnd,
                                            long long limit) = 0;

  // A sample of the view's order for estimated rows: the records of the view
  // at `points` record numbers spread evenly from the lowest to the highest
  // (those deleted left out), each once, in the view's order. One statement
  // of look-ups by record number: its cost does not grow with the table.
  virtual std::vector<long long> sample(const tables::Table& table, const View& view, int points) = 0;
  // How many of `among` (records of the view) come before this record in the
  // view's order, compared by the database in the order's own terms; nothing
  // when it does not exist or the view leaves it out.
  virtual std::optional<long long> rank(const tables::Table& table, const View& view, long long recno,
                                        const std::vector<long long>& among) = 0;

  // The fields of a record, in the table's field order, as rodo values of
  // their kinds; false when there is no such record.
  virtual bool read(const tables::Table& table, long long recno, std::vector<Value>& fields) = 0;
  // The same, as committed now (and as this session's transaction wrote it),
  // never from rows kept from earlier reads: what a decision taken under the
  // record's lock rests on.
  virtual bool readCurrent(const tables::Table& table, long long recno, std::vector<Value>& fields) {
    return read(table, recno, fields);
  }

  // Writes one field (already converted to its kind); false when there is no
  // such record.
  virtual bool write(const tables::Table& table, std::size_t field, long long recno, const Value& value) = 0;

  // Appends a blank record; answers its number. Numbers are never reused.
  virtual long long append(const tables::Table& table) = 0;

  // Appends whole records (fields converted to their kinds, in field order);
  // their numbers, in the order given, appended to `recnos` when it is given
  // (sqlite_insert.cpp, pg_insert.cpp).
  virtual void insert(const tables::Table& table, const std::vector<std::vector<Value>>& records,
                      std::vector<long long>* recnos) = 0;

  // Removes a record for good; false when there was none.
  virtual bool remove(const tables::Table& table, long long recno) = 0;

  // The first record (lowest number) whose field equals the value, other than
  // `except`; 0 when none. Texts compare without their trailing blanks (space,
  // tab, CR, LF); the empty value of each kind equals the field's empty value.
  virtual long long find(const tables::Table& table, std::size_t field, const Value& value, long long except) = 0;

  // How many records have that value in the field, by the same equality as
  // find(). The default walks the table; an engine counts with its index.
  virtual long long countMatching(const tables::Table& table, std::size_t field, const Value& value) {
    const bool text = value.isText();
    const std::string_view wanted = text ? trimTrailingBlanks(value.asText()) : std::string_view();
    constexpr long long kPage = 4096;
    long long matching = 0, anchor = 0;
    std::vector<Value> fields;
    for (;;) {
      const auto page = scan(table, View{}, true, anchor, 0, kPage);
      if (!page || page->empty()) return matching;
      for (const long long recno : *page) {
        if (!read(table, recno, fields)) continue;
        const Value& v = fields[field];
        if (text ? v.isText() && trimTrailingBlanks(v.asText()) == wanted : v == value) ++matching;
      }
      if (static_cast<long long>(page->size()) < kPage) return matching;
      anchor = page->back();
    }
  }

  // Record locks, exclusive between sessions (also two sessions of one
  // process), vanishing with their process. Granted again to the same session.
  virtual bool tryLock(int tableSlot, long long recno) = 0;
  // tryLock and, once the lock is held, readCurrent (one round trip where
  // the engine can): nothing when the lock is refused, else readCurrent's
  // answer.
  virtual std::optional<bool> tryLockAndRead(const tables::Table& table, int tableSlot, long long recno,
                                             std::vector<Value>& fields) {
    if (!tryLock(tableSlot, recno)) return std::nullopt;
    return readCurrent(table, recno, fields);
  }
  virtual void unlock(int tableSlot, long long recno) = 0;
};

}  // namespace rodo::data
