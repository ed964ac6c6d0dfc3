#include "dictionary.h"

#include "rodo/runtime/host.h"

namespace rodo::dictionaries {

Value initPicker(const PickerSpec& spec, const Value& self, Args args) {
  sendFrom(spec.own()->parent(), self, "init", args);
  self.set("plik", spec.table);
  self.set("pola", Value::array({spec.fields[0], spec.fields[1]}));
  self.set("opis", Value::array({spec.headers[0], spec.headers[1]}));
  self.set("dlugosc", Value::array({spec.widths[0], spec.widths[1]}));
  self.set("Rekord", Value::array({"", ""}));
  const ClassFunction form = spec.form;
  self.set("bNowy", makeBlock(self, [form, title = std::string(spec.titleNew)](const Value& picker, Args) {
             return Value(form()->shared_from_this())
                 .send("new", title, host::currentArea(), 0, picker.get("Przegladarka"));
           }));
  self.set("bEdytuj", makeBlock(self, [form, title = std::string(spec.titleEdit)](const Value& picker, Args) {
             return Value(form()->shared_from_this())
                 .send("new", title, host::currentArea(), host::recordNumber(), picker.get("Przegladarka"));
           }));
  self.set("bUsun", makeBlock(self, [question = std::string(spec.question),
                                     field = std::string(spec.fields[0])](const Value&, Args) -> Value {
             const std::string text = question + std::string(trimBlanks(host::field(field).toText())) + "?";
             if (!host::question(text)) return {};
             return host::deleteRecord();
           }));
  return self;
}

Value chosen(const Value& self, std::size_t index1) { return self.get("Rekord")[index1]; }

Value saveRenaming(const forms::FormSpec& form, const RenameSpec& rename, const Value& self) {
  host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  const Value oldName = host::field(rename.keyField);
  if (!forms::writeLocked(form, self)) return self;
  if (isEmpty(oldName) || !differs(oldName, forms::control(self, 1).send("PobierzDana"))) return self;
  while (host::xql(rename.query, oldName)) {
    const Value locked = host::forceRecLock();
    if (locked.isLogical() && !locked.asLogical()) {
      // The consent stays locked by another user: stop rather than wait for
      // ever; the host has told the user, and nothing is half-written.
      host::xqlClose();
      break;
    }
    {
      const forms::RecordLock held;
      host::setField(rename.consentField, forms::control(self, 1).send("PobierzDana"));
    }
    host::xqlClose();
  }
  return self;
}

}  // namespace rodo::dictionaries
