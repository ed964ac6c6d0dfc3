// What the other host classes need of OknoEdycji objects.
#pragma once

#include "rodo/runtime/value.h"

namespace rodo::ui::detail {

// The record the form saved (the appended one for a new entry or a clone);
// 0 when it was closed without saving or is no edit form.
long long savedRecordOf(const Value& form);

}  // namespace rodo::ui::detail
