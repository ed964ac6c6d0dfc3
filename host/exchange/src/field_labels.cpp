/*
 * Turns a form class's rules into a lookup from field name to label and picks the field that the
 * first {n} of the key condition names.
 */
#include "rodo/exchange/field_labels.h"

#include "rodo/exchange/import.h"
#include "rodo/runtime/text.h"

namespace rodo::exchange {

FieldLabels FieldLabels::ofFormClass(const Value& formClass) {
  const FormRules rules = rulesOf(formClass);
  FieldLabels labels;
  for (const FieldRule& r : rules.controls)
    if (!r.field.empty() && !r.label.empty()) labels.labels_.emplace_back(r.field, r.label);
  // "NAZWA = {1}": the field of the control the condition names.
  const std::string& key = rules.keyCondition;
  if (const std::size_t open = key.find('{'); open != std::string::npos) {
    // atoi gives 0 when no digit follows the brace, which the range check drops; "{2}" takes
    // controls[1].
    const std::size_t n = static_cast<std::size_t>(std::atoi(key.c_str() + open + 1));
    if (n >= 1 && n <= rules.controls.size()) labels.keyField_ = rules.controls[n - 1].field;
  }
  return labels;
}

const std::string& FieldLabels::operator()(const std::string& field) const {
  for (const auto& [name, label] : labels_)
    if (sameName(name, field)) return label;
  // The result may be the argument itself, so it must not outlive it.
  return field;
}

}  // namespace rodo::exchange
