// The register frame, written once: what differs between the four registers
// is the constant RegisterSpec each of them hands to these functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/module/class_function.h"
#include "rodo/module/host_button.h"
#include "rodo/runtime/object.h"

namespace rodo::registers {

using ClassFunction = Class* (*)();

// A column of the browser; its type letter and sort number come from the
// field in tables/ (a sort field of the table sorts by its number there).
struct Column {
  std::string_view field;
  int width;
  std::span<const std::string_view> header;  // lines, joined by character 13
};

// A column after the table's columns, read by the block that a host
// function makes for the register (ZegarNaruszenia); left out when the host
// does not announce the function.
struct HostColumn {
  std::string_view function;
  int width;
  std::span<const std::string_view> header;
};

// A column the register computes from the current record (a request's days
// left), shown after columns[after - 1]: not stored, so neither searched
// nor imported.
struct ComputedColumn {
  std::string (*text)();
  std::size_t after;
  int width;
  std::span<const std::string_view> header;
};

// A condition of a filter on a date field of the table: the date lies
// within [today + fromDays, today + toDays] (an absent bound is open);
// `empty` (protocol::kPustaOdpada, kPustaPasuje, kTylkoPusta) says what the
// empty date does.
struct DateTerm {
  std::string_view field;
  std::optional<int> fromDays, toDays;
  int empty;
};

// A filter the register offers above its browser, one button each; every
// term holds (none: every record). The first is chosen when the window opens.
struct Filter {
  std::string_view label;
  std::span<const DateTerm> terms;
};

struct RegisterSpec {
  ClassFunction own;   // the register's class function
  ClassFunction form;  // its edit form's class function
  std::string_view title;
  int windowNumber;
  std::string_view table;  // a table of tables/
  int rows;                // the browser's wiersze
  std::span<const Column> columns;
  std::string_view titleNew, titleClone, titleEdit;
  std::string_view question;                         // the delete question's fixed text, ending in a blank
  std::span<const std::string_view> questionFields;  // trimmed, joined by one blank
  bool landscape;
  std::span<const Filter> filters;                  // none: the browser offers no filters
  std::span<const HostColumn> hostColumns;          // after `columns`
  std::span<const module::HostButton> hostButtons;  // after the register's own buttons
  std::span<const ComputedColumn> computedColumns = {};
  // The title of the printout of one record ("Karta", F6), its number added;
  // empty: the register has none.
  std::string_view cardTitle = {};
};

// What in the register disagrees with its table in tables/ (a column or a
// field of the delete question the table does not have, a filter on a field
// that is not a date); empty when all agree.
std::string disagreement(const RegisterSpec& spec);

// init(parent): the window, browser, columns, actions and buttons; answers
// the register, or empty when Plan refuses the window.
Value init(const RegisterSpec& spec, const Value& self, Args args);
// usun(): asks the delete question about the highlighted record and deletes it.
Value usun(const RegisterSpec& spec, const Value& self);
// Drukuj(): prints the browser with the register's print parameters.
Value drukuj(const RegisterSpec& spec, const Value& self);

// karta(): the printout of the highlighted record (a register with a
// cardTitle).
Value karta(const RegisterSpec& spec, const Value& self);

// Importuj(): Plan's import into the register, given the browser's columns
// as {field, header} pairs.
Value importuj(const RegisterSpec& spec, const Value& self);

// The register's method table in registration order: init, usun, Drukuj,
// Importuj, karta (with a cardTitle), colorBlock (the register's own; empty: every row in the browser's default
// colours), initClass.
std::vector<module::MethodEntry> registerMethods(const RegisterSpec& spec, MethodFn colorBlock = {});

// The class function of a register: the class made once on Plan, after the
// register is checked against its table.
Class* registerClass(module::ClassSlot& slot, std::string_view name, const RegisterSpec& spec,
                     std::span<const module::MethodEntry> methods);

// The text of the delete question for the current record.
std::string deleteQuestion(const RegisterSpec& spec);

}  // namespace rodo::registers
