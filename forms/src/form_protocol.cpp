#include "form_protocol.h"

#include "rodo/module/class_functions.h"
#include "rodo/runtime/host.h"

namespace rodo::forms {
namespace {

Value point(int a, int b) { return Value::array({a, b}); }

Value classFor(Control kind) {
  switch (kind) {
    case Control::Text: return (host::hostClass("POLETEKSTOWE"));
    case Control::Description: return (host::hostClass("POLEOPISU"));
    case Control::Date:
    case Control::DateMayBeEmpty: return (host::hostClass("POLEDATY"));
    case Control::Check: return (host::hostClass("POLEZAZNACZENIA"));
    case Control::Client: return (host::hostClass("POLEKLIENTA"));
    case Control::SourcePicker: return Value(POLEZRODLA()->shared_from_this());
    case Control::KindPicker: return Value(POLEZGODY()->shared_from_this());
  }
  return {};
}

// Builds one control the way its kind asks and stores it in Pole[index1].
void createControl(const ControlSpec& c, const Value& area, const Value& pole, std::size_t index1) {
  const Value cls = classFor(c.kind);
  const Value at = point(c.x, c.y);
  switch (c.kind) {
    case Control::Date:
      pole[index1] = cls.send("new", area, at);
      pole[index1].send("create");
      break;
    case Control::DateMayBeEmpty:
      pole[index1] = cls.send("new", area, at);
      pole[index1].send("mozeBycPuste");
      pole[index1].send("create");
      pole[index1].send("UstawPustaDana");
      break;
    case Control::Check:
      pole[index1] = cls.send("new", area, at, c.caption).send("create");
      break;
    case Control::Text: {
      Value v = cls.send("new", area, at, point(c.width, c.height), c.limit).send("create");
      pole[index1] = c.required ? v.send("wymagane") : v;
      break;
    }
    default: {
      Value v = cls.send("new", area, at, point(c.width, c.height)).send("create");
      pole[index1] = c.required ? v.send("wymagane") : v;
      break;
    }
  }
  if (c.disabled) pole[index1].send("disable");
}

}  // namespace

RecordLock::~RecordLock() {
  try {
    host::recUnlock();
  } catch (const Error&) {
    // The record is released when the session ends; nothing more to do here.
  }
}

Value control(const Value& self, std::size_t index1) { return self.get("Pole")[index1]; }

Value createControls(const FormSpec& form, const Value& self) {
  self.set("Pole", Value::array(form.controls.size()));
  self.set("Poruszanie", true);
  if (form.repeatableKey) self.set("KluczPowtarzalny", true);
  self.set("Rozmiar", point(form.width, form.height));
  self.set("WewnetrznyZbior", form.table);
  const Value area = self.get("drawingArea");
  const Value pole = self.get("Pole");
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    for (const Label& l : c.labels) host::hostClass("NAPIS").send("new", area, point(l.x, l.y), l.text);
    createControl(c, area, pole, i + 1);
  }
  return self;
}

Value fillControls(const FormSpec& form, const Value& self) {
  if (self.get("Rekord").asInt() == 0) return self;
  for (std::size_t i = 0; i < form.controls.size(); ++i)
    if (!form.controls[i].field.empty())
      control(self, i + 1).send("UstawDana", host::field(form.controls[i].field));
  return self;
}

bool hasChanges(const FormSpec& form, const Value& self) {
  host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    if (!c.field.empty() && differs(host::field(c.field), control(self, i + 1).send("PobierzDana"))) return true;
  }
  return false;
}

bool requiredFilled(const FormSpec& form, const Value& self) {
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    if (c.required && isEmpty(control(self, i + 1).send("PobierzDana"))) {
      self.send("NieprawidlowePole", c.message, static_cast<int>(i + 1));
      return false;
    }
  }
  return true;
}

bool writeLocked(const FormSpec& form, const Value& self) {
  if (!host::recLock()) return false;
  const RecordLock held;
  for (std::size_t i = 0; i < form.controls.size(); ++i)
    if (!form.controls[i].field.empty())
      host::setField(form.controls[i].field, control(self, i + 1).send("PobierzDana"));
  return true;
}

Value saveLocked(const FormSpec& form, const Value& self) {
  host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  writeLocked(form, self);
  return self;
}

Value followRename(const FormSpec& form, const Value& self, Args args) {
  const Value table = args.size() > 0 ? args[0] : Value(), oldName = args.size() > 1 ? args[1] : Value(),
              newName = args.size() > 2 ? args[2] : Value();
  const bool stored = self.get("Rekord").asInt() != 0;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    if ((c.kind != Control::SourcePicker && c.kind != Control::KindPicker) || c.field.empty()) continue;
    const Value picker = control(self, i + 1);
    if (trimBlanks(picker.get("plik").toText()) != trimBlanks(table.toText())) continue;
    if (differs(oldName, picker.send("PobierzDana"))) continue;
    if (stored && !differs(oldName, host::field(c.field))) continue;
    picker.send("UstawDana", newName);
  }
  return self;
}

Value keyCondition(const FormSpec& form, const Value& self) {
  return Value(host::xqlParse(form.keyCondition, control(self, 1).send("PobierzDana")));
}

}  // namespace rodo::forms
