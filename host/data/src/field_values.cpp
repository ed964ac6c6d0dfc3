/*
 * Fits values to the kind of a table field, on the way in, for a search and on the way out.
 * toStored is the lenient one: it also takes ISO text for a date and a number for a text field.
 * toSearched accepts only the field's own kind, and both turn nil into the empty value. The
 * storeRead functions refill a Value from a row read and assign only when the content differs.
 */
#include "field_values.h"

#include <string>

#include "catalog.h"
#include "rodo/runtime/text.h"

namespace rodo::data {
namespace {

// Does not return, which is why the switch cases below may end with it without falling into the
// next one.
[[noreturn]] void wrongKind(const tables::Field& f, const char* wanted, const Value& v) {
  throw Error("Pole " + quote(f.name) + " przyjmuje " + wanted + ", a nie: " + v.kindName() + ".");
}

}  // namespace

Value emptyValue(const tables::Field& field) {
  switch (field.kind) {
    case tables::Kind::Date:
      return Value(Date());
    case tables::Kind::Logical:
      return Value(false);
    default:
      return Value(std::string());
  }
}

Value toStored(const tables::Field& field, const Value& value) {
  switch (field.kind) {
    case tables::Kind::Date:
      if (value.isNil()) return Value(Date());
      if (value.isDate()) return value;
      if (value.isText()) {
        // Text of blanks alone clears the date; other text must parse as an ISO date once trimmed.
        if (trimBlanks(value.asText()).empty()) return Value(Date());
        if (auto d = Date::fromIso(trimBlanks(value.asText()))) return Value(*d);
        throw Error("Pole " + quote(field.name) + " przyjmuje datę, a „" + value.asText().substr(0, 40) +
                    "” nie jest datą.");
      }
      wrongKind(field, "datę", value);
    case tables::Kind::Logical:
      if (value.isNil()) return Value(false);
      if (value.isLogical()) return value;
      wrongKind(field, "wartość logiczną", value);
    default:
      break;
  }
  Value text;
  if (value.isNil())
    text = Value(std::string());
  else if (value.isText())
    text = value;
  else if (value.isNumber())
    text = Value(value.toText());
  else
    wrongKind(field, "tekst", value);
  // A limit of 0 means none. The limit itself is allowed: with 5, five characters pass and six
  // throw.
  if (field.kind == tables::Kind::Text && field.limit > 0) {
    const std::size_t n = characterCount(text.asText());
    if (n > static_cast<std::size_t>(field.limit))
      throw Error("Pole " + quote(field.name) + " może mieć najwyżej " + std::to_string(field.limit) +
                  " znaków (wpisano " + std::to_string(n) + ").");
  }
  return text;
}

// Stricter than toStored: a number sought in a text field, or text in a date field, throws instead
// of being converted.
Value toSearched(const tables::Field& field, const Value& value) {
  if (value.isNil()) return emptyValue(field);
  switch (field.kind) {
    case tables::Kind::Date:
      if (value.isDate()) return value;
      wrongKind(field, "datę", value);
    case tables::Kind::Logical:
      if (value.isLogical()) return value;
      wrongKind(field, "wartość logiczną", value);
    default:
      if (value.isText()) return value;
      wrongKind(field, "tekst", value);
  }
}

void storeRead(Value& field, const Date& date) {
  if (!field.isDate() || !(field.asDate() == date)) field = Value(date);
}

void storeRead(Value& field, bool logical) {
  if (!field.isLogical() || field.asLogical() != logical) field = Value(logical);
}

// Tries the cheapest way first: the Value already there, then a copy of `previous` when its text
// is equal, and only then a new Value built from the text. A null `previous` skips the second
// step.
void storeRead(Value& field, std::string_view text, const Value* previous) {
  if (field.isText() && field.asText() == text) return;
  if (previous && previous->isText() && previous->asText() == text)
    field = *previous;
  else
    field = Value(text);
}

}  // namespace rodo::data
