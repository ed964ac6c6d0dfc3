// What the session's open transaction changed, kept until its commit, when
// it is written to the history as entries of the chain in the same
// transaction (rodo/data/history.h): so that nothing is recorded that was not
// saved and nothing is saved unrecorded. Work areas tell it each write,
// append and deletion; a savepoint rolled back takes back what it told.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "history_codec.h"
#include "rodo/data/history.h"
#include "rodo/runtime/value.h"
#include "rodo/tables/tables.h"

namespace rodo::data {

class Database;
class Engine;

class HistoryLog {
 public:
  HistoryLog(Database& db, Engine& engine);

  // A field of the record is about to be written; `row` is the record as
  // stored now when the caller has it (else it is read).
  void beforeWrite(const tables::Table& table, long long recno, const std::vector<Value>* row);
  void wrote(const tables::Table& table, long long recno, std::size_t field, const Value& stored);
  void appended(const tables::Table& table, long long recno);
  void deleting(const tables::Table& table, long long recno, const std::vector<Value>& last);
  void inserted(const tables::Table& table, history::Kind kind, const std::vector<std::vector<Value>>& records,
                const std::vector<long long>& recnos, long long source = 0);
  void erased(const tables::Table& table, long long recno, const std::vector<long long>& numbers);
  // What a save of a host table's row (a breach's handling, as an entry of
  // its breach; the controller's data) changed, as its fields: an entry of
  // its own, never joined with the record's other changes.
  void recorded(const tables::Table& table, long long recno, history::Kind kind,
                std::vector<history::FieldChange> fields);
  // The record added in this transaction came from `source`: a clone or a
  // restore. False when no change of this transaction added it.
  bool relabel(const tables::Table& table, long long recno, history::Kind kind, long long source);

  // Savepoints: where the log stood, and back to there.
  std::size_t mark();
  void rollbackTo(std::size_t mark);
  void clear();

  // Writes the entries of what the transaction changed; called inside it,
  // right before its commit. Takes the chain's lock (SQLite: the write lock
  // the transaction holds; PostgreSQL: a transaction advisory lock) and
  // links each entry to the last one.
  void flush();

  // Takes the chain's lock for the rest of the transaction (see flush).
  void lockChain();

  // Who changes: "login@host" or "role@address".
  const std::string& who();

  // An entry of the chain: its number (0: none) and its link.
  struct Last {
    long long number = 0;
    history::Digest digest{};
  };

 private:
  struct Change {
    const tables::Table* table = nullptr;
    long long recno = 0;
    history::Kind kind = history::Kind::Save;
    long long source = 0;
    std::optional<std::vector<Value>> before;
    std::vector<Value> after;
    std::vector<long long> numbers;  // an erasure's entries
    std::vector<history::FieldChange> fields;  // recorded(): the fields as given
    bool given = false;                         // recorded(): never joined
  };
  using Key = std::pair<int, long long>;

  Change* open(const tables::Table& table, long long recno);
  // A new change at the end of the log; `open` when later writes of the
  // record add to it.
  Change& add(const tables::Table& table, long long recno, history::Kind kind, bool open);

  Database& db_;
  Engine& engine_;
  std::vector<Change> changes_;
  std::map<Key, std::size_t> open_;  // the change a write of that record adds to
  std::optional<std::string> who_;
  // The last entry this session wrote (as good as committed: a commit that
  // failed only makes the next guess wrong), and whether nobody else had
  // written since the time before: then the next entries are linked on from
  // it without reading the last one first (PostgreSQL; see flush).
  std::optional<Last> written_;
  bool guessing_ = false;
};

}  // namespace rodo::data
