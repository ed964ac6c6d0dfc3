// The register frame, written once: what differs between the four registers
// is the constant RegisterSpec each of them hands to these functions.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "rodo/runtime/object.h"

namespace rodo::registers {

using ClassFunction = Class* (*)();

struct Column {
  std::string_view field;
  std::string_view type;  // "C", "D" or "L"
  int width;
  std::span<const std::string_view> header;  // lines, joined by character 13
  std::optional<int> sort;                   // sort number, or none
  bool logical = false;                      // added with the seventh argument true
};

struct RegisterSpec {
  ClassFunction own;   // the register's class function
  ClassFunction form;  // its edit form's class function
  std::string_view title;
  int windowNumber;
  std::string_view table;
  int rows;  // the browser's wiersze
  std::span<const Column> columns;
  std::string_view titleNew, titleClone, titleEdit;
  std::string_view question;  // the delete question's fixed text, ending in a blank
  std::span<const std::string_view> questionFields;  // trimmed, joined by one blank
  bool landscape;
};

// init(parent): the window, browser, columns, actions and buttons; answers
// the register, or empty when Plan refuses the window.
Value init(const RegisterSpec& spec, const Value& self, Args args);
// usun(): asks the delete question about the highlighted record and deletes it.
Value usun(const RegisterSpec& spec, const Value& self);
// Drukuj(): prints the browser with the register's print parameters.
Value drukuj(const RegisterSpec& spec, const Value& self);

// The text of the delete question for the current record.
std::string deleteQuestion(const RegisterSpec& spec);

}  // namespace rodo::registers
