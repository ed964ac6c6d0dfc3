// Filling tables for the tests through the data layer, as another work area
// of this session would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rodo/data/database.h"

namespace rodo::test {

using RecordFields = std::vector<std::pair<std::string, Value>>;

// Appends one record with the given fields; answers its number. The current
// work area stays as it was.
long long addRecord(rodo::data::Database& db, const std::string& table, const RecordFields& fields);
// Appends n records to ZRODLO named "Źródło 000001" and so on, numbered
// backwards so that the name order is the reverse of the record order.
void fillSources(rodo::data::Database& db, long long n);
// The number of records of a table, and a field of a record.
long long countOf(rodo::data::Database& db, const std::string& table);
Value fieldOf(rodo::data::Database& db, const std::string& table, long long record, const std::string& field);

}  // namespace rodo::test
