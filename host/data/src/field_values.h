// Conversions of rodo values to the kind of a field: for writing (with the
// input limit checked in characters) and for equality searches. Errors are
// Polish rodo::Error naming the field.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "rodo/runtime/value.h"
#include "rodo/tables/tables.h"

namespace rodo::data {

// The empty value of the field's kind: "", the empty date, false.
Value emptyValue(const tables::Field& field);

// The value as it will be stored in the field. Texts: a text (a number is
// written as its text, nothing as ""), at most the input limit in characters.
// Dates: a date, nothing or a blank text for the empty date, or an ISO text.
// Logicals: true or false, nothing for false.
Value toStored(const tables::Field& field, const Value& value);

// The value an equality search compares the field with: the literal's kind
// must fit the field's (nothing stands for the field's empty value).
Value toSearched(const tables::Field& field, const Value& value);

// The last few distinct texts a walk read into one field, lent to the rows
// that hold the same text again (the sort field of a sorted walk, empty
// fields, sources, kinds of consent, first names): a screen of rows costs a
// copy per distinct text rather than one per field.
class RecentTexts {
 public:
  const Value* find(std::string_view text) const;
  void add(const Value& text);

 private:
  static constexpr std::size_t kKept = 8;
  std::array<Value, kKept> texts_;
  std::array<std::string_view, kKept> views_;  // of texts_, compared without a look at their kinds
  std::size_t size_ = 0, next_ = 0;
};

// A field read from the database, set over what `field` held (the same
// record read again, as a browser does on every screen): a value equal to it
// is left as it is, without a new copy. A text the walk read into the same
// field of another row shares that copy (`recent`: the walk's texts of this
// field, or nothing).
void storeRead(Value& field, const Date& date);
void storeRead(Value& field, bool logical);
void storeRead(Value& field, std::string_view text, RecentTexts* recent);

}  // namespace rodo::data
