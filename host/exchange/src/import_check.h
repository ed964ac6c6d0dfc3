// Pieces of the import shared by its checks and its writing.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "rodo/exchange/import.h"
#include "rodo/runtime/text.h"
#include "rodo/tables/tables.h"

namespace rodo::exchange::detail {

// A form's key condition over a table's fields: "NAZWA = {1}" with {n} the
// value of control n, compared as the database compares (texts without
// their trailing blanks).
class KeyCondition {
 public:
  // Nothing to check when the form has no condition or lets keys repeat.
  KeyCondition(const FormRules& rules, const tables::Table& table);
  bool active() const { return active_; }
  // The key of a record (its fields in the table's order), as one text.
  std::string keyOf(const std::vector<Value>& fields) const;
  // The key as the user reads it.
  std::string shownKey(const std::vector<Value>& fields) const;
  // The condition with the record's values in it.
  std::string conditionFor(const std::vector<Value>& fields) const;

 private:
  bool active_ = false;
  std::string condition_;
  // For each {n}: where it stands in the text, its length, the field index.
  struct Slot {
    std::size_t at, length, field;
  };
  std::vector<Slot> slots_;
};

// Opens a work area on the table and makes it current while it lives, then
// closes it and makes the one current before current again.
struct TemporaryArea {
  TemporaryArea(data::Database& database, std::string_view table);
  ~TemporaryArea();
  TemporaryArea(const TemporaryArea&) = delete;
  TemporaryArea& operator=(const TemporaryArea&) = delete;
  data::Database& db;
  int before;
  data::WorkArea& area;
};

// A whole record (its fields in the table's order) as one text, compared as
// the database compares: texts without their trailing blanks.
std::string recordKey(const std::vector<Value>& fields);

// Which of the given records' keys the table holds in a record other than the
// one given beside it (0: none of its own): by one query per record, or,
// when there are many next to the table's size, by one walk over the table.
// Answers, for each record, whether its key is taken.
std::vector<bool> keysTaken(data::Database& db, const tables::Table& table, const KeyCondition& key,
                            const std::vector<const std::vector<Value>*>& records, const std::vector<long long>& own);

}  // namespace rodo::exchange::detail
