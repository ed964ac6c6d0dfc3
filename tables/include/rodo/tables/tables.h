// The tables of a database: those of the registers, their dictionaries and
// the host's client register, their fields, kinds and input limits, the fields that registers
// sort by and queries search, and each table's slot. The one description of
// them: the module's forms and registers and the host's data layer all read
// it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace rodo::tables {

enum class Kind {
  Text,         // a character value with an input limit
  Description,  // multi-line text, no input limit
  Date,         // a date, possibly the empty date
  Logical,      // true or false
  Client,       // a text chosen with the client picker
  Dictionary,   // a text naming a record of ZGODA or ZRODLO
};

struct Field {
  std::string_view name;
  Kind kind;
  int limit;  // input limit in characters; 0 when the kind has none
  // The dictionary table whose entry's name this field holds, when the
  // dictionary's renames rewrite it (a consent's source and kind); empty
  // for every other field, also for a name kept as it was (the withdrawal
  // source).
  std::string_view dictionary = {};
};

struct Table {
  // The table's fixed number: record lock keys derive from it, and several
  // program versions may work on one database at once, so a table keeps its
  // slot for ever and a new table takes the next free one.
  int slot;
  std::string_view name;
  std::span<const Field> fields;
  // Fields the registers' browsers sort by, in sort-number order (sort
  // number 1 is the first); each gets an index.
  std::span<const std::string_view> sortFields;
  // Fields searched by equality (key tests and the rename queries); each gets
  // an index that ignores trailing blanks.
  std::span<const std::string_view> searchFields;
  // The text fields a browser of the table shows, which the search of its
  // browser looks in (words typed, contained in one of them); the registers'
  // shown text columns are checked against it.
  std::span<const std::string_view> findFields;
  // For a dictionary: what one of its entries is called in messages
  // ("Źródło danych"); its first field is the entry's name.
  std::string_view entry = {};
};

// Slots a database can have: a record's lock keys are spaced this far apart,
// so this number never changes either.
inline constexpr int kSlots = 16;

// The host's client register: one text field NAZWA.
inline constexpr std::string_view kClientTable = "KLIENCI";

// Every table, in slot order (all()[i].slot == i): RCP, RUP, RNP, RZP, ZGODA,
// ZRODLO, KLIENCI, RKP, RZO.
std::span<const Table> all();
// The table of that name (any case), or null.
const Table* find(std::string_view name);
// The field of that name (any case) in the table, or null.
const Field* findField(const Table& table, std::string_view name);

// The key of a record's lock, unique per (slot, record number), the same in
// every process and program version: the byte of the lock file, or the
// server's advisory lock. Nothing for a slot or record number out of range.
std::optional<long long> lockKey(int slot, long long recno);

}  // namespace rodo::tables
