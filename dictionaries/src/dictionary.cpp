#include "dictionary.h"

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/tables/tables.h"

namespace rodo::dictionaries {
namespace {

std::string renameStoppedMessage(long long remaining, std::string_view oldName, std::string_view newName) {
  return "Zmiana nazwy „" + std::string(oldName) + "” na „" + std::string(newName) +
         "” została przerwana, ponieważ jedna ze zgód jest zablokowana przez innego użytkownika. "
         "Nowa nazwa jest zapisana w słowniku. Liczba zgód, które nadal mają dawną nazwę: " +
         std::to_string(remaining) + ". Popraw je w rejestrze zgód, gdy blokada zostanie zwolniona.";
}

// Counted once, when the rewrite stops: the consents the rename query still
// finds.
void tellStopped(const RenameSpec& rename, const Value& oldName, const Value& newName) {
  const long long remaining = host::xqlCount(rename.query, oldName);
  call("Komunikat", renameStoppedMessage(remaining, trimBlanks(oldName.toText()), trimBlanks(newName.toText())));
}

// "ma 1 zgoda", "mają 3 zgody", "ma 12 zgód": verb and noun as the number
// wants them.
std::string consentsHave(long long n) {
  const long long ones = n % 10, tens = n % 100;
  const std::string count = std::to_string(n);
  if (n == 1) return "ma 1 zgoda";
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return "mają " + count + " zgody";
  return "ma " + count + " zgód";
}

// Told after the delete question: how many consents name the entry, which
// keep the name; empty when none does.
std::string keptByConsents(std::span<const ConsentUse> uses, const Value& name) {
  std::string told;
  long long total = 0;
  for (const ConsentUse& use : uses) {
    const long long n = host::xqlCount(use.query, name);
    if (n == 0) continue;
    told += told.empty() ? consentsHave(n) : " i " + std::to_string(n);
    told += use.role;
    total += n;
  }
  if (told.empty()) return told;
  return " Nazwę „" + std::string(trimBlanks(name.toText())) + "” " + told +
         (total == 1 ? "; zachowa ją." : "; zachowają ją.");
}

}  // namespace

Value initPicker(const PickerSpec& spec, const Value& self, Args args) {
  sendFrom(spec.own()->parent(), self, "init", args);
  self.set("plik", spec.table);
  self.set("pola", Value::array({spec.fields[0], spec.fields[1]}));
  self.set("opis", Value::array({spec.headers[0], spec.headers[1]}));
  self.set("dlugosc", Value::array({spec.widths[0], spec.widths[1]}));
  self.set("Rekord", Value::array({"", ""}));
  const ClassFunction form = spec.form;
  self.set(
      "bNowy", makeBlock(self, [form, title = std::string(spec.titleNew)](const Value& picker, Args) {
        return Value(form()->shared_from_this()).send("new", title, host::currentArea(), 0, picker.get("Przegladarka"));
      }));
  self.set("bEdytuj", makeBlock(self, [form, title = std::string(spec.titleEdit)](const Value& picker, Args) {
             return Value(form()->shared_from_this())
                 .send("new", title, host::currentArea(), host::recordNumber(), picker.get("Przegladarka"));
           }));
  self.set("bUsun", makeBlock(self,
                              [question = std::string(spec.question), field = std::string(spec.fields[0]),
                               uses = spec.uses](const Value&, Args) -> Value {
                                const Value name = host::field(field);
                                const std::string text = question + std::string(trimBlanks(name.toText())) + "?" +
                                                         keptByConsents(uses, name);
                                if (!host::question(text)) return {};
                                return host::deleteRecord();
                              }));
  return self;
}

Value chosen(const Value& self, std::size_t index1) { return self.get("Rekord")[index1]; }

Value saveRenaming(const forms::FormSpec& form, const RenameSpec& rename, const Value& self) {
  host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  // The old name is read under the entry's lock (the host reads the record
  // again when it takes it), so that a rename another user committed just
  // before is where this one starts from.
  if (!host::recLock()) return self;
  const Value oldName = host::field(rename.keyField);
  if (!forms::writeLocked(form, self)) return self;
  const Value newName = forms::keyOf(form, self);
  if (isEmpty(oldName) || !differs(forms::nameOf(oldName), newName)) return self;
  while (host::xql(rename.query, oldName)) {
    const Value locked = host::forceRecLock();
    if (host::atEnd()) {  // deleted by another user since the query found it
      host::xqlClose();
      continue;
    }
    if (locked.isLogical() && !locked.asLogical()) {
      // Another user keeps this consent locked beyond FORCERECLOCK's wait:
      // stop rather than loop for ever. Every consent is either rewritten
      // whole or untouched; the user learns how many still carry the old name.
      host::xqlClose();
      tellStopped(rename, oldName, newName);
      break;
    }
    {
      const forms::RecordLock held;
      // Read under the consent's lock: one another user gave another name
      // since the query found it keeps that name.
      if (!differs(host::field(rename.consentField), oldName)) host::setField(rename.consentField, newName);
    }
    host::xqlClose();
  }
  return self;
}

std::string disagreement(const PickerSpec& picker, const RenameSpec& rename) {
  const tables::Table* table = tables::find(picker.table);
  if (!table) return "Słownik: nie ma tabeli " + std::string(picker.table) + ".";
  const auto missing = [](std::string_view tableName, std::string_view field) {
    return "Słownik: pole " + std::string(field) + " nie należy do tabeli " + std::string(tableName) + ".";
  };
  for (std::string_view f : picker.fields)
    if (!tables::findField(*table, f)) return missing(picker.table, f);
  if (!tables::findField(*table, rename.keyField)) return missing(picker.table, rename.keyField);
  const tables::Table* consents = tables::find("RZP");
  const tables::Field* consent = consents ? tables::findField(*consents, rename.consentField) : nullptr;
  if (!consent) return missing("RZP", rename.consentField);
  if (consent->dictionary != table->name)
    return "Słownik " + std::string(picker.table) + ": pole " + std::string(rename.consentField) +
           " tabeli RZP nie zmienia nazwy razem ze słownikiem.";
  return {};
}

std::vector<module::MethodEntry> pickerMethods(const PickerSpec& spec, std::span<const module::MethodEntry> accessors) {
  std::vector<module::MethodEntry> methods = {
      {"init", MethodKind::Instance, [&spec](const Value& self, Args args) { return initPicker(spec, self, args); }}};
  methods.insert(methods.end(), accessors.begin(), accessors.end());
  methods.push_back(module::initClassEntry());
  return methods;
}

Class* pickerClass(module::ClassSlot& slot, std::string_view name, const PickerSpec& picker, const RenameSpec& rename,
                   std::span<const module::MethodEntry> methods) {
  return module::classFunction(
      slot, {name, "PolePrzegladarki", methods, [&picker, &rename] { return disagreement(picker, rename); }});
}

}  // namespace rodo::dictionaries
