// The host's database: work areas over the register tables, record locks that
// hold across processes, transactions and the XQL queries. What the Qt host
// and the application call; the registers module reaches all of it only
// through the host functions announced by announceFunctions().
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "rodo/runtime/value.h"

namespace rodo::data {

class Engine;
class Database;

// An open table with a current record (or none: at its end) and an order.
// Positions and orders never load the table into memory.
class WorkArea {
 public:
  int number() const { return number_; }
  const std::string& table() const { return table_; }

  bool atEnd() const { return recno_ == 0; }
  long long recno() const { return recno_; }
  // Makes that record current; a record that does not exist leaves the area at
  // its end.
  void goTo(long long recno);
  void goTop();
  void goBottom();
  // Moves n records forward (backward when negative) in the current order;
  // past either end the area is at its end.
  void skip(long long n);

  // 0 is the order of record numbers; n > 0 the n-th sort field of the table.
  void setOrder(int order);
  int order() const { return order_; }

  // Positional access in the current order, for browsers that read only what
  // they show: the number of records, the record at a 0-based row (0 when past
  // the end), and the row of a record.
  long long count();
  long long recnoAt(long long row);
  long long rowOf(long long recno);

  // Field of the current record; the empty value of its kind at the end.
  Value field(std::string_view name);
  // Writes a field of the current record; requires the record lock.
  void setField(std::string_view name, const Value& value);

  // Appends a blank record and makes it current; answers its number.
  long long append();
  // Removes the current record for good; the area moves to the next record in
  // its order (or its end).
  void deleteCurrent();

  // Forgets cached rows and counts, after another work area or process
  // changed the table.
  void refresh();

 private:
  friend class Database;
  WorkArea(Database& db, int number, std::string table);

  Database& db_;
  int number_;
  std::string table_;
  long long recno_ = 0;
  int order_ = 0;
  struct Cache;
  std::shared_ptr<Cache> cache_;
};

struct OpenOptions {
  // How long FORCERECLOCK waits for a lock held by another user.
  std::chrono::milliseconds forceLockWait{10000};
};

class Database {
 public:
  // Opens (and creates, when missing) an SQLite database file; the schema is
  // created or upgraded in numbered steps. Errors are Polish rodo::Error.
  static std::unique_ptr<Database> openSqlite(const std::filesystem::path& file, OpenOptions options = {});
  ~Database();

  // Opens a new work area on a table and makes it current.
  WorkArea& open(std::string_view table);
  // Closes a work area; when it was current, none is current until the next
  // select or open.
  void close(int number);
  WorkArea* area(int number);
  WorkArea& current();  // Error when none is current
  int currentNumber() const { return current_; }
  void select(int number);

  // One database transaction; rolled back unless committed.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Database& db_;
    bool done_ = false;
  };

  // Number of field writes done so far; the edit-form frame compares it before
  // and after a save step to learn whether the step wrote anything.
  long long writeCount() const { return writes_; }

  // Record locks of this session. tryLock answers at once; lockWait waits up
  // to the given time. A lock held by this session is granted again.
  bool tryLock(std::string_view table, long long recno);
  bool lockWait(std::string_view table, long long recno, std::chrono::milliseconds wait);
  void unlock(std::string_view table, long long recno);
  bool holdsLock(std::string_view table, long long recno) const;

  // True when a record of the table other than `except` satisfies the
  // condition (as written by XQLPARSE: one field, "=", one literal).
  bool exists(std::string_view table, std::string_view condition, long long except);

  // The query literal of a value, properly escaped.
  static std::string literal(const Value& value);

  // Announces the host data functions to the run-time environment: WORKAREA,
  // SELECTAREA, ATEND, RECORDNUMBER, GOTORECORD, FIELDGET, FIELDPUT, RECLOCK,
  // FORCERECLOCK, RECUNLOCK, XQLPARSE, XQL, XQLCLOSE, UsunRekord, BLOKPOLA.
  // `tell` shows a Polish message to the user (FORCERECLOCK's give-up).
  void announceFunctions(std::function<void(const std::string&)> tell);
  void withdrawFunctions();

  const OpenOptions& options() const { return options_; }
  Engine& engine() { return *engine_; }

 private:
  Database(std::unique_ptr<Engine> engine, OpenOptions options);
  friend class WorkArea;

  std::unique_ptr<Engine> engine_;
  OpenOptions options_;
  std::vector<std::unique_ptr<WorkArea>> areas_;  // index = number - 1
  int current_ = 0;
  long long writes_ = 0;
  struct QueryState;
  std::unique_ptr<QueryState> query_;
};

}  // namespace rodo::data
