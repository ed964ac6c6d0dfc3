// The six tables of the registers: their fields, kinds and input limits, and
// the fields that registers sort by and queries search. Used by the module
// (forms and registers) and by the host's schema creation.
#pragma once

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
  std::string_view name;
  std::span<const Field> fields;
  // Fields the registers' browsers sort by, in sort-number order (sort
  // number 1 is the first); each gets an index.
  std::span<const std::string_view> sortFields;
  // Fields searched by equality (key tests and the rename queries); each gets
  // an index that ignores trailing blanks.
  std::span<const std::string_view> searchFields;
  // For a dictionary: what one of its entries is called in messages
  // ("Źródło danych"); its first field is the entry's name.
  std::string_view entry = {};
};

// All six, in a fixed order: RCP, RUP, RNP, RZP, ZGODA, ZRODLO.
std::span<const Table> all();
// The table of that name (any case), or null.
const Table* find(std::string_view name);
// The field of that name (any case) in the table, or null.
const Field* findField(const Table& table, std::string_view name);

}  // namespace rodo::tables
