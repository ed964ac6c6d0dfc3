// What the two dictionaries (consent kinds and data sources) share: the
// picker's construction and actions, and the save step that carries a new
// name into the consents.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "form_protocol.h"
#include "rodo/module/class_function.h"

namespace rodo::dictionaries {

using ClassFunction = Class* (*)();

// A field of the consents that names entries of the dictionary, as the
// delete question counts them.
struct ConsentUse {
  std::string_view query;  // "FROM RZP WHERE ZGODA={1}"
  std::string_view role;   // told after the count, " jako źródło wycofania"; may be empty
};

struct PickerSpec {
  ClassFunction own;   // the picker's class function
  ClassFunction form;  // the dictionary's edit form
  std::string_view table;
  std::string_view fields[2];
  std::string_view headers[2];
  int widths[2];
  std::string_view titleNew, titleEdit;
  std::string_view question;  // delete question's fixed text, ending in a blank
  std::span<const ConsentUse> uses;
};

// init(area, position, size) of a picker.
Value initPicker(const PickerSpec& spec, const Value& self, Args args);
// Element i (from 1) of the picker's Rekord: the chosen entry's values.
Value chosen(const Value& self, std::size_t index1);

struct RenameSpec {
  std::string_view keyField;      // the dictionary's name field
  std::string_view query;         // consents naming the old name: "FROM RZP WHERE ZGODA={1}"
  std::string_view consentField;  // the field of RZP the query searches and rewrites
};

// ZapiszZmiany of a dictionary form: the entry under its lock, then one
// consent per query until none carries the old name. When a consent's lock
// cannot be had within FORCERECLOCK's wait the rewrite stops there and the
// user is told (Komunikat) how many consents still carry the old name.
Value saveRenaming(const forms::FormSpec& form, const RenameSpec& rename, const Value& self);

// What in the picker or the rename disagrees with tables/: a field its table
// does not have, a consent field that does not name entries of this
// dictionary; empty when all agree.
std::string disagreement(const PickerSpec& picker, const RenameSpec& rename);

// The picker's method table in registration order: init, its accessors,
// initClass.
std::vector<module::MethodEntry> pickerMethods(const PickerSpec& spec, std::span<const module::MethodEntry> accessors);

// The class function of a picker: the class made once on PolePrzegladarki,
// after the picker and its rename are checked against tables/.
Class* pickerClass(module::ClassSlot& slot, std::string_view name, const PickerSpec& picker, const RenameSpec& rename,
                   std::span<const module::MethodEntry> methods);

}  // namespace rodo::dictionaries
