// A form against its table in tables/: the check its class function makes
// before the class is created.
#include <string>

#include "choice_list.h"
#include "form_protocol.h"
#include "rodo/tables/tables.h"

namespace rodo::forms {
namespace {

using tables::Kind;

// The kind of field a control can show, and for a picker the dictionary it
// chooses from.
struct Shows {
  Kind kind;
  std::string_view dictionary = {};
};

Shows showsOf(Control c) {
  switch (c) {
    case Control::Text:
      return {Kind::Text};
    case Control::Description:
      return {Kind::Description};
    case Control::Date:
    case Control::DateMayBeEmpty:
      return {Kind::Date};
    case Control::Check:
      return {Kind::Logical};
    case Control::Choice:
      return {Kind::Description};
    case Control::Client:
      return {Kind::Client};
    case Control::SourcePicker:
      return {Kind::Dictionary, "ZRODLO"};
    case Control::KindPicker:
      return {Kind::Dictionary, "ZGODA"};
  }
  return {Kind::Text};
}

std::string fieldNamed(std::string_view table, std::string_view field) {
  return "Formularz tabeli " + std::string(table) + ": pole " + std::string(field);
}

}  // namespace

std::string disagreement(const FormSpec& form) {
  const tables::Table* table = tables::find(form.table);
  if (!table) return "Formularz: nie ma tabeli " + std::string(form.table) + ".";
  for (const ControlSpec& c : form.controls) {
    if (c.field.empty()) continue;
    const tables::Field* f = tables::findField(*table, c.field);
    if (!f) return fieldNamed(form.table, c.field) + " nie należy do tabeli.";
    const Shows shows = showsOf(c.kind);
    if (c.kind == Control::Choice && c.choice.empty())
      return fieldNamed(form.table, c.field) + ": pozycja do wyboru bez treści.";
    // A list of choices is a text of either kind; one with a limit holds
    // all of its field's choices.
    if (c.kind == Control::Choice && f->kind == Kind::Text) {
      std::size_t all = 0;
      for (const ControlSpec& other : form.controls)
        if (other.kind == Control::Choice && other.field == c.field)
          all += (all ? kChoiceSeparator.size() : 0) + characterCount(other.choice);
      if (all > static_cast<std::size_t>(f->limit))
        return fieldNamed(form.table, c.field) + " nie mieści wszystkich pozycji do wyboru.";
      continue;
    }
    if (f->kind != shows.kind) return fieldNamed(form.table, c.field) + " ma inny rodzaj niż jego kontrolka.";
    // A field that follows a dictionary's renames is chosen from that dictionary.
    if (!f->dictionary.empty() && f->dictionary != shows.dictionary)
      return fieldNamed(form.table, c.field) + " wybiera się ze słownika " + std::string(f->dictionary) + ".";
    if (f->kind == Kind::Text && f->limit <= 0)
      return fieldNamed(form.table, c.field) + " nie ma ograniczenia długości.";
  }
  if (!form.keyCondition.empty()) {
    const std::string_view keyField = form.keyCondition.substr(0, form.keyCondition.find(' '));
    if (!tables::findField(*table, keyField)) return fieldNamed(form.table, keyField) + " klucza nie należy do tabeli.";
  }
  return {};
}

}  // namespace rodo::forms
