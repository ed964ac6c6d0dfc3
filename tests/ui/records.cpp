/*
 * Fills and reads tables on a work area opened for each call and closed after it, so the caller's
 * current area is selected again if it is still open. The writing helpers do all their changes in
 * one transaction, committed last.
 */
#include "records.h"

#include <cstdio>

namespace rodo::test {
namespace {

// Runs `work` on a work area of its own, then closes it and makes the
// previous one current again.
template <class F>
auto onOwnArea(rodo::data::Database& db, const std::string& table, F work) {
  // Read before open(), which makes the new area the current one.
  const int previous = db.currentNumber();
  rodo::data::WorkArea& area = db.open(table);
  struct Restore {
    rodo::data::Database& db;
    int number, previous;
    // Runs after the result is computed, and also when the work throws; 0 means there was no area
    // to return to.
    ~Restore() {
      db.close(number);
      if (previous != 0 && db.area(previous)) db.select(previous);
    }
  } restore{db, area.number(), previous};
  return work(area);
}

}  // namespace

long long addRecord(rodo::data::Database& db, const std::string& table, const RecordFields& fields) {
  return onOwnArea(db, table, [&](rodo::data::WorkArea& area) {
    rodo::data::Database::Transaction transaction(db);
    const long long record = area.append();
    db.tryLock(table, record);
    for (const auto& [name, value] : fields) area.setField(name, value);
    db.unlock(table, record);
    transaction.commit();
    return record;
  });
}

void fillSources(rodo::data::Database& db, long long n) {
  onOwnArea(db, "ZRODLO", [&](rodo::data::WorkArea& area) {
    rodo::data::Database::Transaction transaction(db);
    char name[32];
    for (long long i = 0; i < n; ++i) {
      const long long record = area.append();
      db.tryLock("ZRODLO", record);
      // For n = 3 the names end in 000003, 000002, 000001. The buffer has room even for 19 digits.
      std::snprintf(name, sizeof name, "Źródło %06lld", n - i);
      area.setField("ZRODLO", Value(name));
      db.unlock("ZRODLO", record);
    }
    transaction.commit();
    return 0;
  });
}

long long countOf(rodo::data::Database& db, const std::string& table) {
  return onOwnArea(db, table, [](rodo::data::WorkArea& area) { return area.count(); });
}

Value fieldOf(rodo::data::Database& db, const std::string& table, long long record, const std::string& field) {
  return onOwnArea(db, table, [&](rodo::data::WorkArea& area) {
    area.goTo(record);
    return area.field(field);
  });
}

}  // namespace rodo::test
