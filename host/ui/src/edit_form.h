// What the other host classes need of OknoEdycji objects.
#pragma once

#include <optional>

#include "rodo/runtime/value.h"

class QWidget;

namespace rodo::ui::detail {

// The record the form saved (the appended one for a new entry or a clone);
// 0 when it was closed without saving or is no edit form.
long long savedRecordOf(const Value& form);
// The stored record an open edit form edits: 0 for a new entry or a clone,
// nothing when the value is no edit form.
std::optional<long long> editedRecordOf(const Value& form);
// The form's dialog while it is open.
QWidget* dialogOf(const Value& form);

}  // namespace rodo::ui::detail
