#include "area_lease.h"

#include <exception>

#include "rodo/data/database.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {

std::shared_ptr<AreaLease> AreaLease::open(std::string_view table) {
  rodo::data::Database& db = database();
  const int number = db.open(table).number();
  return std::shared_ptr<AreaLease>(new AreaLease(db, number));
}

AreaLease::~AreaLease() {
  // Unless the database it was opened in is gone (the host was uninstalled).
  try {
    if (&database() == &db_) db_.close(number_);
  } catch (const std::exception&) {
  }
}

}  // namespace rodo::ui::detail
