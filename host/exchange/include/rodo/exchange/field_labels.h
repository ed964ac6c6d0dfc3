// The Polish labels of a table's fields, as its edit form shows them (from
// the form's ZasadyPol): what messages, the import and the history windows
// call a field instead of its column name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo::exchange {

class FieldLabels {
 public:
  FieldLabels() = default;
  // Labels given as (field, label) pairs, for a window without a form class.
  explicit FieldLabels(std::vector<std::pair<std::string, std::string>> labels) : labels_(std::move(labels)) {}
  // From the answer of the form's class to ZasadyPol; an Error when it
  // answers none.
  static FieldLabels ofFormClass(const Value& formClass);
  // The field's label; a field the form does not show keeps its name.
  const std::string& operator()(const std::string& field) const;
  // The field the form keeps unique (its key condition names it); empty
  // for none.
  const std::string& keyField() const { return keyField_; }

 private:
  std::vector<std::pair<std::string, std::string>> labels_;
  std::string keyField_;
};

}  // namespace rodo::exchange
