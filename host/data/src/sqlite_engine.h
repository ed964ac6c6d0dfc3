// The SQLite engine: one database file in WAL mode, readable by its owner
// only, with record locks on a lock file beside it (file + ".locks").
#pragma once

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine.h"
#include "file_locks.h"
#include "order_sql.h"
#include "rodo/data/output_file.h"
#include "sqlite_statement.h"
#include "sqlite_vfs.h"
#include "sqlite_wait.h"

namespace rodo::data {

// Opens a connection that can only read the file (also a WAL file whose
// journal is gone, and in a folder it may not write).
int openForReading(const std::filesystem::path& file, sqlite3** db);
// The first read of an opened file: a Polish rodo::Error naming it when it is
// no database or a damaged one.
void probe(sqlite3* db, const std::filesystem::path& file);

// Binds a value already converted to the field's kind: a date as its ISO
// text (the empty date as NULL), a logical as 0 or 1, a text as it is.
void bindField(Query& q, int index, const tables::Field& field, const Value& value);

class SqliteEngine final : public Engine {
 public:
  // Opens or creates the file and brings its schema up to date; every failure
  // is a Polish rodo::Error naming the file. Nothing is written to a file
  // before it is known to be this program's database (or a new empty one).
  // Read-only: an existing file of the latest version, never written, no
  // record locks.
  static std::unique_ptr<Engine> open(const std::filesystem::path& file, bool readOnly = false);
  ~SqliteEngine() override;

  std::string describe() const override { return path_.string(); }
  void begin() override;
  void commit() override;
  void rollback() override;
  void savepoint(int level) override;
  void release(int level) override;
  void rollbackTo(int level) override;
  long long externalVersion() override;
  void beginRead() override;
  void endRead() noexcept override;
  void setWaitHook(BusyWait::Hook hook) override { wait_.setHook(std::move(hook)); }
  long long count(const tables::Table& table, const View& view) override;
  std::optional<std::vector<long long>> scan(const tables::Table& table, const View& view, bool forward,
                                             long long anchor, long long offset, long long limit) override;
  std::optional<long long> position(const tables::Table& table, const View& view, long long recno, bool fromEnd,
                                    long long limit) override;
  std::vector<long long> sample(const tables::Table& table, const View& view, int points) override;
  std::optional<long long> rank(const tables::Table& table, const View& view, long long recno,
                                const std::vector<long long>& among) override;
  bool read(const tables::Table& table, long long recno, std::vector<Value>& fields) override;
  bool readCurrent(const tables::Table& table, long long recno, std::vector<Value>& fields) override;
  bool write(const tables::Table& table, std::size_t field, long long recno, const Value& value) override;
  long long append(const tables::Table& table) override;
  void insert(const tables::Table& table, const std::vector<std::vector<Value>>& records,
              std::vector<long long>* recnos) override;
  bool remove(const tables::Table& table, long long recno) override;
  long long find(const tables::Table& table, std::size_t field, const Value& value, long long except) override;
  long long countMatching(const tables::Table& table, std::size_t field, const Value& value) override;
  bool tryLock(int tableSlot, long long recno) override { return locks_ && locks_->tryLock(tableSlot, recno); }
  void unlock(int tableSlot, long long recno) override {
    if (locks_) locks_->unlock(tableSlot, recno);
  }

  sqlite3* handle() const { return db_; }
  // A statement on the host's own tables (host_sql.h), prepared once and
  // waiting for other processes as the engine's own statements do.
  Statement& hostStatement(const std::string& sql) { return statement(sql); }

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  SqliteEngine(Key, sqlite3* db, std::filesystem::path path, bool readOnly);

 private:
  // A prepared statement, made once per text and kept for the connection;
  // inside a read snapshot a read opens the snapshot's transaction and a
  // write ends it first (sqlite_read.cpp).
  Statement& statement(const std::string& sql);
  // The same, as it stands: for the statements that begin and end
  // transactions themselves.
  Statement& prepared(const std::string& sql);
  void openRead();
  void closeRead() noexcept;
  void exec(const std::string& sql);
  // The record as the connection reads it now (inside a snapshot: as at
  // its start), never from the rows kept.
  bool readStored(const tables::Table& table, long long recno, std::vector<Value>& fields);
  SqlValue sortKey(const tables::Table& table, int order, long long recno);
  // RECNO and the table's fields, the columns of a walk.
  static std::string columns(const tables::Table& table);
  // `previous`, the row decoded just before, lends its texts to equal ones.
  static void decode(const tables::Table& table, Query& q, int first, std::vector<Value>& fields,
                     const std::vector<Value>* previous = nullptr);
  // The key of an order (sortExpression), made once per table and order.
  const OrderKey& orderKey(const tables::Table& table, int order);
  // Keeps the rows of a walk (record number, then the fields) for read();
  // answers their record numbers.
  std::vector<long long> keep(const tables::Table& table, Query& q);

  sqlite3* db_;
  std::filesystem::path path_;
  DatabaseInUse inUse_{path_};      // no output of this process replaces its files
  std::optional<FileLocks> locks_;  // none when read-only
  BusyWait wait_;                   // outlives the statements that point to it
  std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
  // Rows read by walks, with the external version they were read at.
  struct Kept {
    long long version;
    std::vector<Value> fields;
  };
  static constexpr std::size_t kMaxKept = 8192;
  std::map<std::pair<int, long long>, Kept> kept_;
  long long seenVersion_ = -1;                // what externalVersion() last answered
  std::optional<WalIndexHeader> seenHeader_;  // the WAL index's header before that look
  std::map<std::pair<int, int>, OrderKey> orderKeys_;
  int readDepth_ = 0;      // read snapshots open (beginRead less endRead)
  bool readOpen_ = false;  // the snapshot's read transaction is under way
};

}  // namespace rodo::data
