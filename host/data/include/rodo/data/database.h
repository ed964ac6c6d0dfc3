// The host's database: work areas over the register tables, record locks that
// hold across processes, transactions and the XQL queries. What the Qt host
// and the application call; the registers module reaches all of it only
// through the host functions announced by announceFunctions().
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/data/view.h"
#include "rodo/runtime/value.h"
#include "rodo/tables/tables.h"

namespace rodo::tables {
struct Table;
}

namespace rodo::data {

class Engine;
class Database;
class HistoryLog;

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
  // past either end the area is at its end. From the end, skip(-1) reaches
  // the last record.
  void skip(long long n);

  // 0 is the order of record numbers; n > 0 the n-th sort field of the table
  // (record numbers break ties; an empty date sorts first). The current
  // record stays current. An order the table does not have is an Error.
  void setOrder(int order);
  int order() const { return view_.order; }

  // The records the area walks and their order: positions, counts, skip,
  // goTop and goBottom all follow it; the current record stays current
  // (also when the view leaves it out: the browser moves to its first row).
  // setOrder(n) is setView with only the order changed. An order the table
  // does not have, or a filter on a field that is not a date, is an Error.
  void setView(View view);
  const View& view() const { return view_; }

  // Positional access in the current order, for browsers that read only what
  // they show: the number of records, the record at a 0-based row (0 when past
  // the end), and the row of a record (-1 when the table has no such record).
  // Rows are read in pages around the rows asked for; changes made by this
  // session are seen at once, those committed by others at the next count()
  // or rowOf() (a browser counts once per screen it paints).
  long long count();
  long long recnoAt(long long row);
  long long rowOf(long long recno);
  // Rows of a large order may be estimated (OpenOptions::countedRows): when a
  // walk finds them off (it reaches an end of the order before its first or
  // last row, or that row before the end), they are numbered again, and this
  // total of every move of the numbering grows by how far rows moved. A
  // holder of a row adds the change since it last looked; recnoAt(row),
  // asked in the numbering before such a move, answers that row's record.
  long long renumbered() const;

  // Field of the current record (name in any case): a text, a date (possibly
  // empty) or a logical; the empty value of its kind at the end. An unknown
  // field is an Error.
  Value field(std::string_view name);
  // Writes a field of the current record; requires the record lock held by
  // this session. Texts longer than the field's input limit (in characters),
  // values of the wrong kind and unknown fields are an Error.
  void setField(std::string_view name, const Value& value);

  // All fields of the current record, in the table's field order; good until
  // the next call on this work area (a browser reads a row without copying
  // it).
  const std::vector<Value>& record();
  const tables::Table& definition() const { return *def_; }
  Database& database() const { return db_; }

  // Takes the lock of the current record (at once, or waiting up to `wait`
  // for another user's) and, when this session did not hold it already,
  // reads the record again as committed now: what is read from it next is
  // the stored record, read under its lock. False when the lock is refused,
  // or when the record is gone (the area is then at its end).
  bool lock(std::chrono::milliseconds wait = {});

  // Appends a blank record (empty texts, empty dates, false logicals) and
  // makes it current; answers its number.
  long long append();
  // Removes the current record for good; the area moves to the next record in
  // its order (or its end). A record locked by another user is not deleted:
  // that is an Error.
  void deleteCurrent();

  // Forgets cached rows and counts, after another work area or process
  // changed the table.
  void refresh();

 private:
  friend class Database;
  struct Key {
    explicit Key() = default;
  };

 public:
  // Made only by Database::open.
  WorkArea(Key, Database& db, int number, const tables::Table& table);

 private:
  struct Cache;
  Cache& fresh(bool external);
  // Reads the current record (`current`: past every row kept by the engine).
  void loadRow(bool current = false);
  void place(long long recno);
  // Both read the cache as it stands: the caller made it fresh.
  long long knownCount();
  const std::vector<long long>& page(long long index);
  // Keeps a page of rows, the farthest from it forgotten beyond a bound.
  const std::vector<long long>& keepPage(long long index, std::vector<long long> rows);
  // Keeps the page holding the record at that row, read from the record
  // itself in both directions (not walked to from an end); answers the row,
  // counted instead when an estimated one proved off.
  long long keepPageAround(long long recno, long long row);
  // Keeps the page of a far row, sought by the sample of the order (its rows
  // estimated); false when the order has no sample to give.
  bool jump(long long index);
  // An estimated row found off by the walk from `anchor`, estimated at `row`:
  // its row counted from that end, and every page known numbered again.
  void renumber(long long anchor, long long row, bool fromEnd);
  // The row counted from the start, or from the end, of the order.
  std::optional<long long> countedRow(long long recno, bool fromEnd);
  bool estimable() const;

  Database& db_;
  int number_;
  std::string table_;
  const tables::Table* def_;
  long long recno_ = 0;
  View view_;
  std::shared_ptr<Cache> cache_;
};

struct OpenOptions {
  // How long FORCERECLOCK waits for a lock held by another user.
  std::chrono::milliseconds forceLockWait{10000};
  // SQLite only: an existing file of the latest version, read and never
  // written (no journal mode change, no upgrade, no lock file); a write or a
  // record lock is refused. For the printout, which only reads.
  bool readOnly = false;
  // Every change is recorded in the history (rodo/data/history.h) in its own
  // transaction. Off only for the benchmark that measures what it costs.
  bool recordHistory = true;
  // The row of a record in a browser's order is counted when fewer than
  // `countedRows` records lie between it and the nearer end of the order
  // (always, then, in a table of fewer than twice as many records, and in a
  // narrowed view); else it is estimated from a sample of the order taken at
  // `samplePoints` record numbers, and so is a page that far from every page
  // known (the scroll bar dragged). Rows estimated are numbered again when a
  // walk reaches an end of the order (WorkArea::renumbered).
  long long countedRows = 10000;
  int samplePoints = 256;
};

// One session on a database. Used from one thread; another thread or
// process opens its own Database on the same file.
class Database {
 public:
  // Opens (and creates, when missing) an SQLite database file; the schema is
  // created or upgraded in numbered steps. Errors are Polish rodo::Error: a
  // missing folder, a file that cannot be read or written, a file that is not
  // a database, a database of another program or of a newer version.
  static std::unique_ptr<Database> openSqlite(const std::filesystem::path& file, OpenOptions options = {});
  // Opens the registers on a PostgreSQL server shared by an office: a libpq
  // connection description (key=value pairs or a postgresql:// URI) or the
  // name of a service in pg_service.conf. The tables are created in the
  // session's current schema or upgraded there in numbered steps. A
  // description that holds a password is refused: libpq finds the password
  // in ~/.pgpass, the service file or PGPASSWORD. Errors are Polish
  // rodo::Error: the server cannot be reached, refuses the login, has no such
  // database, or holds tables of another program or of a newer version.
  static std::unique_ptr<Database> openPostgres(const std::string& conninfo, OpenOptions options = {});
  ~Database();

  // Opens a new work area on a table (the six register tables and the
  // host's client register KLIENCI), positioned on its first record, and
  // makes it current. Numbers are never given twice.
  WorkArea& open(std::string_view table);
  // Closes a work area; when it was current, none is current until the next
  // select or open.
  void close(int number);
  WorkArea* area(int number);
  // How many work areas are open now.
  std::size_t openAreaCount() const { return areas_.size(); }
  WorkArea& current();  // Error when none is current
  int currentNumber() const { return current_; }
  void select(int number);

  // One database transaction; rolled back unless committed. Transactions
  // nest (the inner ones are savepoints). A rollback also releases the record
  // locks taken inside the transaction: its writes are undone, and a save
  // step cut short by an error must not leave its record locked.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Database& db_;
    int level_;  // 1 for the outermost; nested ones are savepoints
    bool done_ = false;
    std::vector<std::pair<int, long long>> heldBefore_;  // record locks at the start
    std::size_t historyMark_ = 0;                        // the history's log at the start
  };

  // One committed state read for a while: a browser's paint, a printout.
  // Every read while it lives sees the database as at its start, where other
  // sessions' commits are looked for once; the next one shows what they
  // committed in between. Snapshots nest. A write of this session inside it
  // (a save, a lock's read, a rename) ends the snapshot first and is never
  // made to wait or fail by it; the reads after it see the write. It keeps
  // nothing locked that another session's write waits for; only the log's
  // restart waits for its end, so it is meant for one paint or one printout.
  class ReadSnapshot {
   public:
    explicit ReadSnapshot(Database& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

   private:
    Database& db_;
  };

  // Number of field writes done so far; the edit-form frame compares it before
  // and after a save step to learn whether the step wrote anything.
  long long writeCount() const { return writes_; }
  // Number of records read from the database so far (rows made current);
  // what shows that a browser reads only the rows it paints.
  long long readCount() const { return reads_; }

  // Record locks of this session. tryLock answers at once; lockWait waits up
  // to the given time. A lock held by this session is granted again.
  bool tryLock(std::string_view table, long long recno);
  bool lockWait(std::string_view table, long long recno, std::chrono::milliseconds wait);
  void unlock(std::string_view table, long long recno);
  bool holdsLock(std::string_view table, long long recno) const;

  // True when a record of the table other than `except` satisfies the
  // condition (as written by XQLPARSE: one field, "=", one literal). Texts
  // compare without their trailing blanks. A bad condition is an Error.
  bool exists(std::string_view table, std::string_view condition, long long except);

  // The save of the current record of `area` names dictionary entries
  // (fields with tables::Field::dictionary) that a concurrent rename or
  // deletion must not leave behind: for each such field whose value differs
  // from `before` (the record as the form opened it; nothing for a new
  // record) and is not blank, takes the lock of the entry of that name and
  // reads it again under the lock. Answers the Polish message for the first
  // name that no entry bears any more (empty when all do). Meant for the
  // save's transaction: the entries' locks are let go, and a rename of them
  // waits for it to end (PostgreSQL holds let-go locks until then; SQLite
  // runs one writing transaction at a time).
  std::string checkDictionaryNames(WorkArea& area, const std::vector<Value>& before);

  // Appends whole records to the table in as few statements as the engine
  // allows: each record holds the table's fields in its field order, converted
  // and checked as setField does (kinds, input limits in characters). Answers
  // how many were appended and, when asked, puts their record numbers in
  // `recnos` in the order given (PostgreSQL sends them back only then: it
  // costs about half the time again). Meant for a transaction: an Error
  // leaves some of them written until it is rolled back.
  long long appendRecords(std::string_view table, const std::vector<std::vector<Value>>& records,
                          std::vector<long long>* recnos = nullptr);

  // The query literal of a value, properly escaped: 'text' (a quote inside
  // doubled), a number (12, -3.5), TRUE or FALSE, DATE'2024-05-31' or DATE''
  // for the empty date, NULL for no value (the field's empty value). An
  // Error for values that have no literal (arrays, objects, blocks).
  static std::string literal(const Value& value);

  // Announces the host data functions to the run-time environment: WORKAREA,
  // SELECTAREA, ATEND, RECORDNUMBER, GOTORECORD, FIELDGET, FIELDPUT, RECLOCK,
  // FORCERECLOCK, RECUNLOCK, XQLPARSE, XQL, XQLCLOSE, UsunRekord, BLOKPOLA.
  // `tell` shows a Polish message to the user (FORCERECLOCK's give-up,
  // UsunRekord refused because another user holds the record). Only the
  // database that announced them withdraws them; destroying it does too.
  void announceFunctions(std::function<void(const std::string&)> tell);
  void withdrawFunctions();

  // A number that changes whenever another session or process committed a
  // change since it was last asked; cheap enough to ask a few times a second
  // (SQLite: one pragma; PostgreSQL: the change notices already received).
  long long externalVersion();

  // Called while a statement waits for another process to let go of the
  // database (SQLite's write lock): every few milliseconds with the time
  // waited so far, and once more with `over` when the wait ends, whether the
  // statement then ran or gave up after its bound (and failed as busy). It
  // may let the program paint, but must not use this database: the
  // statement is still running. PostgreSQL waits inside its client library
  // and never calls it.
  using WaitHook = std::function<void(std::chrono::milliseconds waited, bool over)>;
  void setWaitHook(WaitHook hook);

  // Where the registers are, for the user: the file, or the server and
  // database (never a password).
  std::string describe() const;

  const OpenOptions& options() const { return options_; }
  Engine& engine() { return *engine_; }
  // What the open transaction will record in the history at its commit;
  // null when this session records nothing (read only, or switched off).
  HistoryLog* historyLog() { return history_.get(); }
  bool inTransaction() const { return transactionDepth_ > 0; }

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  // Made only by the open functions above.
  Database(Key, std::unique_ptr<Engine> engine, OpenOptions options);

 private:
  friend class WorkArea;
  struct QueryState;

  // Bumped on every change this session makes to a table (and on a rollback),
  // so that work areas know when their cached rows are stale; the order
  // version only when records come or go or a sort field changes, which is
  // when cached row counts and pages of record numbers go stale.
  long long rowVersion(int slot) const { return rowVersions_[static_cast<std::size_t>(slot)]; }
  long long orderVersion(int slot) const { return orderVersions_[static_cast<std::size_t>(slot)]; }
  void touched(int slot, bool order) {
    ++rowVersions_[static_cast<std::size_t>(slot)];
    if (order) ++orderVersions_[static_cast<std::size_t>(slot)];
  }
  void touchedAll();
  void rolledBack();
  bool xql(std::string_view query, const Value& value);
  void xqlClose();
  // A new current work area on the table, not yet on any record (XQL puts
  // it on the record it found).
  WorkArea& openUnpositioned(std::string_view table);

  std::unique_ptr<Engine> engine_;
  OpenOptions options_;
  std::map<int, std::unique_ptr<WorkArea>> areas_;  // numbers are never reused
  int lastNumber_ = 0;
  int current_ = 0;
  long long writes_ = 0;
  long long reads_ = 0;
  int transactionDepth_ = 0;
  std::array<long long, tables::kSlots> rowVersions_{};
  std::array<long long, tables::kSlots> orderVersions_{};
  std::vector<std::pair<int, long long>> locks_;  // (table slot, record) held
  std::unique_ptr<QueryState> query_;
  std::unique_ptr<HistoryLog> history_;
  std::shared_ptr<Database*> alive_;  // field accessor blocks hold it weakly
};

}  // namespace rodo::data
