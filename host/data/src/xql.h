// XQL, the host's small query language: "FROM <table> WHERE <field> = <literal>"
// and its condition part alone, "<field> = <literal>". Keywords in any case,
// blanks (space, tab, CR, LF) around words and "=". Literals:
//   'text'             a text; a quote inside is doubled ('O''Brien')
//   12, -3.5, 1e3      a number
//   TRUE, FALSE        a logical
//   DATE'2024-05-31'   a date; DATE'' is the empty date
//   NULL               no value: the field's empty value
// The parser only reads; what it answers is run with bound parameters.
#pragma once

#include <string>
#include <string_view>

#include "rodo/runtime/value.h"

namespace rodo::data::xql {

struct Condition {
  std::string field;
  Value value;
};

struct Query {
  std::string table;
  Condition condition;
};

// The literal of a value; an Error for values that have none (objects,
// arrays, blocks, numbers that are not finite).
std::string literal(const Value& value);

// The template with every "{1}" replaced by the literal of the value; text
// put in is not searched for "{1}" again.
std::string fill(std::string_view templ, const Value& value);

// Parse errors are a Polish rodo::Error quoting (the start of) the text.
Condition parseCondition(std::string_view text);
Query parseQuery(std::string_view text);

}  // namespace rodo::data::xql
