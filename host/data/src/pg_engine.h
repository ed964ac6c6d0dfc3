// The PostgreSQL engine: the register tables in the current schema of one
// database on a server shared by the workstations of an office. Record locks
// are session advisory locks (pg_try_advisory_lock) keyed by table slot and
// record number, so a lock vanishes with the session that held it, however
// its program ended. A connection the server dropped is taken up again at
// the next call outside a transaction (or at a transaction's first
// statements, before anything of it ran); inside one, the transaction is
// lost (the server rolled it back) and every call fails until it ends.
// Inside a transaction, its BEGIN and field writes wait in this session and
// go to the server in front of its next statement, in the same round trip
// (the writes of one record as one UPDATE): nothing of a transaction is
// visible to others before its commit anyway. A write that finds its record
// gone stops the rest and fails the statement it went with. A record lock let go inside a
// transaction stays held until the transaction ends and is given back behind
// its COMMIT or ROLLBACK, in the same round trip: whoever takes it next and
// reads the record (READ COMMITTED) reads what this transaction committed.
// Other sessions' commits are learnt from the server's change notices (LISTEN)
// and, when none came, from its transaction snapshot, looked at again at most
// 50 ms after the last look: a browser's page costs a round trip or two, and
// another workstation's change shows within that bound (SQLite, in-process,
// sees it at once).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "pg_connection.h"

namespace rodo::data {

// A value already converted to the field's kind, as a text parameter: a
// date as its ISO text (the empty date as NULL), a logical as true or false.
PgParam pgParam(const tables::Field& field, const Value& value);

class PgEngine final : public Engine {
 public:
  // Connects (conninfo already checked by checkedConninfo) and brings the
  // schema up to date; every failure is a Polish rodo::Error.
  static std::unique_ptr<Engine> open(const std::string& conninfo);
  // Gives back this session's record locks before the connection closes, so
  // that they are free the moment the database is closed (the server would
  // free them too, but only once it has seen the connection end).
  ~PgEngine() override;

  std::string describe() const override;
  void begin() override;
  void commit() override;
  void rollback() override;
  void savepoint(int level) override;
  void release(int level) override;
  void rollbackTo(int level) override;
  long long externalVersion() override;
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
  bool tryLock(int tableSlot, long long recno) override;
  std::optional<bool> tryLockAndRead(const tables::Table& table, int tableSlot, long long recno,
                                     std::vector<Value>& fields) override;
  void unlock(int tableSlot, long long recno) override;

  // A statement on the host's own tables (host_sql.h), in this session's
  // transaction behind the writes waiting to be sent.
  PgRows hostQuery(const std::string& sql, const std::vector<PgParam>& params) { return query(sql, params); }
  // Several such statements in one round trip, each run after the one
  // before (and so seeing, in READ COMMITTED, what was committed until then).
  std::vector<PgRows> hostQueries(const std::vector<PgStatement>& statements);
  // A statement that goes to the server with this transaction's COMMIT, in
  // its round trip and in front of it; its failure fails the commit.
  void hostAtCommit(PgStatement statement) { atCommit_.push_back(std::move(statement)); }
  // Statements resting on a guess that one of them checks (failing when it
  // was wrong), sent with the COMMIT behind hostAtCommit's and behind a
  // savepoint of their own. When one of them fails, the transaction goes
  // back to that savepoint, runs `reread` and commits with the statements
  // `instead` makes of its rows; whatever was done before the savepoint
  // (hostAtCommit's work) still holds.
  void hostAtCommitGuessed(std::vector<PgStatement> statements, std::vector<PgStatement> reread,
                           std::function<std::vector<PgStatement>(const std::vector<PgRows>&)> instead) {
    guessed_ = Guessed{std::move(statements), std::move(reread), std::move(instead)};
  }

  // The server process of this session (what pg_terminate_backend takes).
  int backendPid() const { return conn_->backendPid(); }

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  PgEngine(Key, std::unique_ptr<PgConnection> conn);

 private:
  // externalVersion(), reading the socket for notices only with `poll`.
  long long version(bool poll);
  // The connection, taken up again when it was lost outside a transaction.
  PgConnection& live();
  // A write needs the record's lock to be held by this very session: after a
  // reconnection it may not be.
  void requireLock(const tables::Table& table, long long recno) const;
  // Gives back the locks let go inside the transaction that ended.
  void releasePending();
  // One statement giving back these advisory locks.
  static PgStatement unlocking(std::vector<long long> keys);
  // The equality of find() on one field: a condition on $1 and its
  // parameter (none for the empty date); nothing when no record can match.
  std::optional<std::pair<std::string, std::vector<PgParam>>> match(const tables::Field& f, const Value& value) const;
  // Runs a statement; outside a transaction, a statement that found the
  // connection dropped (an idle session the server ended) runs once more on
  // the connection taken up again. Not for appends, which must never run twice.
  PgRows query(const std::string& sql, const std::vector<PgParam>& params = {});
  // Runs a statement behind what waits to be sent, in one round trip.
  PgRows send(const std::string& sql, const std::vector<PgParam>& params = {});
  // Sends what waits, then `after`; answers the rows of `after`. When it
  // fails, `ranAfter` gets how many of `after` ran before the one that
  // failed.
  std::vector<PgRows> flush(std::vector<PgStatement> after, std::size_t* ranAfter = nullptr);
  // The COMMIT behind `statements`, and the locks let go inside the
  // transaction behind it, in one round trip; answers the COMMIT's tag.
  // `ranAfter` as for flush.
  std::string sendCommit(std::vector<PgStatement> statements, std::size_t* ranAfter = nullptr);
  // Forgets the writes waiting (their transaction level is being rolled
  // back).
  void dropWaitingWrites();
  template <class Step>
  auto retrying(Step step) -> decltype(step());
  // Record numbers of a walk, with each record's fields kept for read():
  // a browser's page costs one round trip instead of one per row. $1 is the
  // limit, $2 the offset; `where` numbers its own parameters from $3.
  std::vector<long long> walk(const tables::Table& table, const std::string& where, const std::string& by,
                              const std::vector<PgParam>& params);
  // Keeps the rows of a result (record number, then the table's fields) for
  // read(); answers their record numbers.
  std::vector<long long> keep(const tables::Table& table, const PgRows& r, int first = 0);
  // `previous`, the row decoded just before, lends its texts to equal ones.
  void decode(const tables::Table& table, const PgRows& r, int row, int first, std::vector<Value>& fields,
              const std::vector<Value>* previous = nullptr) const;
  std::string columns(const tables::Table& table) const;
  // What find() compares a field with, as one text: equal texts for values
  // that match the same records.
  static std::string searchKey(const tables::Field& f, const Value& value);
  // Forgets what finds learnt about the table (all of it, or one field's
  // searches for one value), when this session's own change may have made a
  // record match there.
  void forgetFinds(int tableSlot);
  void forgetFinds(int tableSlot, std::size_t field, const std::string& key);

  std::unique_ptr<PgConnection> conn_;
  int depth_ = 0;                                       // 0 outside a transaction
  bool beginWaiting_ = false;                           // its BEGIN goes with its first statement
  std::set<long long> held_;                            // advisory lock keys held by this session
  std::vector<long long> pending_;                      // locks let go inside the transaction, held until it ends
  std::string snapshot_;                                // the server's last transaction snapshot seen
  std::chrono::steady_clock::time_point checked_{};     // when it was asked for
  std::chrono::steady_clock::time_point retryAfter_{};  // no reconnecting before
  long long version_ = 0;
  // Rows read by walks, with the external version they were read at.
  struct Kept {
    long long version;
    std::vector<Value> fields;
  };
  std::map<std::pair<int, long long>, Kept> kept_;
  // What the last find of a search learnt: no record below `from` matched,
  // as the server's snapshot `snapshot` saw the table. While no other
  // session's transaction ended since (the same snapshot) and this session
  // made no record match meanwhile, the next find of the same search starts
  // at `from`: a loop that finds, rewrites and finds again (a rename) seeks
  // past the rows it rewrote instead of visiting them all again, which inside
  // one transaction the server would have to do (their old versions stay in
  // the index until the transaction ends).
  struct FindKey {
    int slot;
    std::size_t field;
    std::string key;
    long long except;
    auto operator<=>(const FindKey&) const = default;
  };
  struct Learnt {
    std::string snapshot;
    long long from;
  };
  std::map<FindKey, Learnt> finds_;
  // The last find that found a record, with its statement for the next
  // match past it (`past`). When that record's lock is then taken with its
  // read, the same round trip asks for the next match too (`ahead_`): a loop
  // that finds, locks, rewrites and finds again (a rename) pays one round
  // trip per record instead of two, its writes going with the next lock.
  struct Found {
    FindKey key;
    long long recno;
    PgStatement past;
  };
  std::optional<Found> found_;
  // The next match past `after`, as the server's snapshot `snapshot` saw the
  // table. The next find of the same search answers it without asking, as
  // the server would: no other session's transaction ended between the find
  // that found `after` and this snapshot (so still nothing below matched),
  // this session has since written `after`'s searched field to another value
  // (`passed`), and it changed nothing that makes a record match (which
  // forgets the find) nor `next`. A commit of another session after the lock
  // is seen by the find after this one; the loop's last find, which knows of
  // no next match, always asks. The record answered is read again under its
  // lock, as any record found is.
  struct Ahead {
    FindKey key;
    long long after;
    std::string snapshot;
    long long next;
    bool passed;
  };
  std::optional<Ahead> ahead_;
  // The statement of find(): the first match at `from` or beyond, with the
  // snapshot it saw the table in. `condition` numbers its parameters from $1.
  PgStatement findStatement(const tables::Table& table, const std::string& condition, std::vector<PgParam> params,
                            long long except, long long from) const;
  // Notes what this session's write or deletion of a record does to the
  // next match known ahead.
  void passing(int tableSlot, long long recno, std::optional<std::size_t> field);
  // The last count of a narrowed view (of the table's `total` records,
  // `count` are in it), at the external version it was made at.
  struct Matches {
    int slot;
    std::string find;
    std::vector<DateRange> filter;
    long long version;
    long long count;
    long long total;
  };
  std::optional<Matches> matches_;
  // True when the view's search is known to match few records of its table
  // (see kFewMatches): scan() then takes the matches first.
  bool fewMatches(const tables::Table& table, const View& view) const;
  // Work waiting for the next statement: a write of fields of one record.
  struct Waiting {
    const tables::Table* table = nullptr;
    long long recno = 0;
    std::map<std::size_t, PgParam> fields;
  };
  std::vector<Waiting> waiting_;
  std::vector<PgStatement> atCommit_;  // hostAtCommit's, sent with the COMMIT
  struct Guessed {
    std::vector<PgStatement> statements;
    std::vector<PgStatement> reread;
    std::function<std::vector<PgStatement>(const std::vector<PgRows>&)> instead;
  };
  std::optional<Guessed> guessed_;  // hostAtCommitGuessed's
};

}  // namespace rodo::data
