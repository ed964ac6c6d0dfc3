#include "rodo/print/area_cursor.h"

#include "rodo/runtime/functions.h"
#include "text_layout.h"

namespace rodo::print {

AreaCursor::AreaCursor(rodo::data::WorkArea& area, const std::vector<Column>& columns)
    : area_(area), columns_(columns), savedRecord_(area.recno()) {
  // The host's data functions know which area is current; without them the
  // accessors cannot depend on it either.
  if (isAnnounced("WORKAREA") && isAnnounced("SELECTAREA")) {
    try {
      previousArea_ = call("WORKAREA").asInt();
    } catch (const Error&) {
      previousArea_ = 0;
    }
    selected_ = true;
    call("SELECTAREA", area_.number());
  }
}

AreaCursor::~AreaCursor() {
  try {
    area_.goTo(savedRecord_);
    if (selected_ && previousArea_ > 0 && previousArea_ != area_.number()) call("SELECTAREA", previousArea_);
  } catch (const std::exception&) {
    // Restoring is best effort; the printout itself is already done.
  }
}

void AreaCursor::read(std::vector<QString>& cells) {
  cells.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    cells[i] = c.width > 0 && c.accessor.isBlock() ? cellText(c.accessor.call(), c) : QString();
  }
}

void AreaCursor::readValues(std::vector<rodo::Value>& values) {
  values.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    values[i] = c.width > 0 && c.accessor.isBlock() ? c.accessor.call() : rodo::Value();
  }
}

}  // namespace rodo::print
