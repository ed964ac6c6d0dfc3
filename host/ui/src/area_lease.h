// A work area shared by those that use it: a register's browser, and the
// form or printout started from that register while it runs. The last one
// to let go closes the area, so a window closed under a running form or
// printout never takes the area from under them, and a closed register
// leaves no area open.
#pragma once

#include <memory>
#include <string_view>

namespace rodo::data {
class Database;
}

namespace rodo::ui::detail {

class AreaLease {
 public:
  // Opens a work area on the table in the installed database (now current).
  static std::shared_ptr<AreaLease> open(std::string_view table);
  ~AreaLease();
  AreaLease(const AreaLease&) = delete;
  AreaLease& operator=(const AreaLease&) = delete;

  int number() const { return number_; }
  // Whether the area was opened in that database (the host may have been
  // installed again since).
  bool openIn(const rodo::data::Database& db) const { return &db == &db_; }

 private:
  AreaLease(rodo::data::Database& db, int number) : db_(db), number_(number) {}
  rodo::data::Database& db_;
  int number_;
};

using AreaHold = std::shared_ptr<AreaLease>;

}  // namespace rodo::ui::detail
