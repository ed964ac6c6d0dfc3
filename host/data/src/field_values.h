// Conversions of rodo values to the kind of a field: for writing (with the
// input limit checked in characters) and for equality searches. Errors are
// Polish rodo::Error naming the field.
#pragma once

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

// A field read from the database, set over what `field` held (the same
// record read again, as a browser does on every screen): a value equal to it
// is left as it is, without a new copy. A text equal to `previous` (the row
// before's: the sort field of a sorted walk, empty fields, a few sources)
// shares that copy.
void storeRead(Value& field, const Date& date);
void storeRead(Value& field, bool logical);
void storeRead(Value& field, std::string_view text, const Value* previous);

}  // namespace rodo::data
