/*
 * Drives an edit form from its FormSpec: builds the controls, moves values between them and the
 * record, checks them and writes them back. formMethods binds these steps to the method names a
 * form class answers to, with a form's own versions taking precedence for some of them. Control i
 * of the spec sits at Pole[i + 1], and refusals carry the same number from 1. Reading goes through
 * controlValue, so change detection, checking and saving agree on what a control holds. Saving
 * takes the lock first, then collects the values into a Record, lets the form complete it and
 * writes the stored fields.
 */
#include "form_protocol.h"

#include "choice_list.h"

#include "rodo/module/class_functions.h"
#include "rodo/runtime/host.h"
#include "rodo/runtime/protocol.h"
#include "rodo/tables/tables.h"

namespace rodo::forms {
namespace {

// Used for positions and sizes alike: x or width first, then y or height.
Value point(int a, int b) { return Value::array({a, b}); }

// Kinds that share a class here (both dates, Check and Choice) are told apart later, by the
// messages createControl sends. The two pickers are classes of this program, so they come from
// their class functions and not from the host.
Value classFor(Control kind) {
  switch (kind) {
    case Control::Text:
      return (host::hostClass("POLETEKSTOWE"));
    case Control::Description:
      return (host::hostClass("POLEOPISU"));
    case Control::Date:
    case Control::DateMayBeEmpty:
      return (host::hostClass("POLEDATY"));
    case Control::Check:
    case Control::Choice:
      return (host::hostClass("POLEZAZNACZENIA"));
    case Control::Client:
      return (host::hostClass("POLEKLIENTA"));
    case Control::SourcePicker:
      return Value(POLEZRODLA()->shared_from_this());
    case Control::KindPicker:
      return Value(POLEZGODY()->shared_from_this());
  }
  // Reached for a value outside the enumerators; the switch has no default.
  return {};
}

// The input limit of a text control: its field's, from tables/.
int limitOf(const FormSpec& form, const ControlSpec& c) {
  // 0 means that no such field was found. disagreement() refuses a text control whose named field
  // has no positive limit, before the class is created.
  const tables::Table* table = tables::find(form.table);
  const tables::Field* field = table ? tables::findField(*table, c.field) : nullptr;
  return field ? field->limit : 0;
}

// Builds one control the way its kind asks and stores it in Pole[index1].
void createControl(const FormSpec& form, const ControlSpec& c, const Value& area, const Value& pole,
                   std::size_t index1) {
  const Value cls = classFor(c.kind);
  const Value at = point(c.x, c.y);
  switch (c.kind) {
    case Control::Date:
      // The date cases keep the object that "new" returned and drop the result of "create"; the
      // other cases store what the last message of their chain returns.
      pole[index1] = cls.send("new", area, at);
      pole[index1].send("create");
      break;
    case Control::DateMayBeEmpty:
      pole[index1] = cls.send("new", area, at);
      // The order matters to this protocol: the control is told it may be empty before it is
      // created, and is given its empty date after.
      pole[index1].send("mozeBycPuste");
      pole[index1].send("create");
      pole[index1].send("UstawPustaDana");
      break;
    case Control::Check:
    case Control::Choice:
      pole[index1] = cls.send("new", area, at, c.caption).send("create");
      break;
    case Control::Text: {
      Value v = cls.send("new", area, at, point(c.width, c.height), limitOf(form, c)).send("create");
      // What "wymagane" returns is what goes into Pole. Dates and check boxes are not sent it, but
      // refusalsOf still tests their required flag.
      pole[index1] = c.required ? v.send("wymagane") : v;
      break;
    }
    default: {
      Value v = cls.send("new", area, at, point(c.width, c.height)).send("create");
      pole[index1] = c.required ? v.send("wymagane") : v;
      break;
    }
  }
  // Comes last and goes through Pole, so it reaches the object that was finally stored, whatever
  // its kind.
  if (c.disabled) pole[index1].send("disable");
}

// The first control of the form storing that field: the one that speaks
// for a list of choices.
bool firstOfField(const FormSpec& form, std::size_t index) {
  // For controls storing A, B, B the answers are true, true, false. Control kinds are not
  // compared, just field names.
  for (std::size_t i = 0; i < index; ++i)
    if (form.controls[i].field == form.controls[index].field) return false;
  return true;
}

bool isChoiceOf(const ControlSpec& c, std::string_view field, std::string_view item) {
  return c.kind == Control::Choice && c.field == field && trimBlanks(c.choice) == trimBlanks(item);
}

// A dictionary form's key is its entry's name (control 1).
bool isKey(const FormSpec& form, std::size_t index) {
  // A dictionary is recognised by its table naming an entry; a key condition alone does not make
  // control 1 a name to be trimmed.
  const tables::Table* table = tables::find(form.table);
  return index == 0 && !form.keyCondition.empty() && table && !table->entry.empty();
}

// What the controls hold for control i's field: a choice list joined from
// every ticked box of its field, then the items of `stored` that are none
// of the form's (an imported text is kept, not dropped by a save); any other
// control's own value.
Value controlValue(const FormSpec& form, const Value& self, std::size_t index, const Value& stored = {}) {
  const ControlSpec& c = form.controls[index];
  if (isKey(form, index)) {
    // A name the user left as it was keeps its stored text.
    const Value name = nameOf(control(self, index + 1).send("PobierzDana"));
    // With "Ankieta " stored and "Ankieta" in the control, the stored text is returned, so
    // surrounding blanks alone neither count as a change nor get rewritten.
    return stored.isText() && !differs(nameOf(stored), name) ? stored : name;
  }
  if (c.kind != Control::Choice) return control(self, index + 1).send("PobierzDana");
  std::string list;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& other = form.controls[i];
    // Example: boxes A, B, C with A and C ticked, stored "B, X". This loop gives "A, C"; the next
    // one skips B, which has a box and was unticked, and appends X, giving "A, C, X".
    if (other.kind == Control::Choice && other.field == c.field && control(self, i + 1).send("PobierzDana").asLogical())
      appendChoice(list, other.choice);
  }
  // Without a stored text, as for a new record or keyOf, there are no outside items to keep.
  const std::string text = stored.isText() ? stored.toText() : std::string();
  forEachChoice(text, [&](std::string_view item) {
    // Leaves the lambda for this item alone; forEachChoice goes on with the next.
    for (const ControlSpec& other : form.controls)
      if (isChoiceOf(other, c.field, item)) return;
    appendChoice(list, item);
  });
  return list;
}

// The controls whose value goes into the record: each stored control, a
// choice list once.
bool storesValue(const FormSpec& form, std::size_t index) {
  // A control with no field is never read into a record or written from one.
  const ControlSpec& c = form.controls[index];
  return !c.field.empty() && (c.kind != Control::Choice || firstOfField(form, index));
}

}  // namespace

// Releases a lock that the caller has already obtained: the object is made after recLock or
// forceRecLock succeeds. An Error must not leave a destructor, since that would end the program.
RecordLock::~RecordLock() {
  try {
    host::recUnlock();
  } catch (const Error&) {
    // The record is released when the session ends; nothing more to do here.
  }
}

// Counts from 1, so callers looping over form.controls pass i + 1.
Value control(const Value& self, std::size_t index1) { return self.get("Pole")[index1]; }

Value createControls(const FormSpec& form, const Value& self) {
  self.set("Pole", Value::array(form.controls.size()));
  self.set("Poruszanie", true);
  if (form.repeatableKey) self.set("KluczPowtarzalny", true);
  self.set("Rozmiar", point(form.width, form.height));
  self.set("WewnetrznyZbior", form.table);
  const Value area = self.get("drawingArea");
  // The array is not set on self again, so createControl's writes through this handle must reach
  // the same array that control() reads later.
  const Value pole = self.get("Pole");
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    for (const Label& l : c.labels) host::hostClass("NAPIS").send("new", area, point(l.x, l.y), l.text);
    createControl(form, c, area, pole, i + 1);
  }
  // The form's own buttons are added before those common to all forms.
  const std::span<const module::HostButton> lists[] = {form.hostButtons, module::kEveryForm};
  for (const std::span<const module::HostButton> list : lists)
    for (const module::HostButton& b : list)
      if (module::offered(b)) self.send(protocol::kDodajPrzycisk, b.caption, module::hostButtonAction(self, b), b.key);
  return self;
}

Value fillControls(const FormSpec& form, const Value& self) {
  // Record number 0 marks a new entry: there is nothing to load, and the controls keep what they
  // were created with.
  if (self.get("Rekord").asInt() == 0) return self;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    if (c.field.empty()) continue;
    const Value stored = host::field(c.field);
    // Each box of a choice list is set from the same stored text, not just the first box that
    // speaks for the field when saving.
    if (c.kind == Control::Choice)
      control(self, i + 1).send("UstawDana", holdsChoice(stored.toText(), c.choice));
    else
      control(self, i + 1).send("UstawDana", stored);
  }
  return self;
}

bool hasChanges(const FormSpec& form, const Value& self) {
  host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    if (!storesValue(form, i)) continue;
    const Value stored = host::field(form.controls[i].field);
    // Passing the stored value keeps outside items on both sides: stored "X, A" with A ticked
    // shows as "A, X", which sameChoices accepts as unchanged.
    const Value shown = controlValue(form, self, i, stored);
    // A list stored in another order or spacing (by an import) is the same list.
    if (form.controls[i].kind == Control::Choice ? !sameChoices(stored.toText(), shown.toText())
                                                 : differs(stored, shown))
      return true;
  }
  return false;
}

// The table is dereferenced without a test, so the form must have passed disagreement(), which
// reports an unknown table. Fields start with an empty value of their own type, in table order.
Record::Record(const FormSpec& form) : table_(*tables::find(form.table)) {
  for (const tables::Field& f : table_.fields)
    fields_.push_back(f.kind == tables::Kind::Date      ? Value(Date())
                      : f.kind == tables::Kind::Logical ? Value(false)
                                                        : Value(std::string()));
}

Record::Record(const FormSpec& form, const Value& values) : table_(*tables::find(form.table)) {
  // Only the count is checked, not the type of each value. A missing argument arrives from
  // checkRecord as an empty Value and is refused here too.
  if (!values.isArray() || values.size() != table_.fields.size())
    throw Error("Rekord tabeli " + std::string(table_.name) + ": oczekiwano " + std::to_string(table_.fields.size()) +
                " pól.");
  fields_ = values.asArray();
}

std::size_t Record::indexOf(std::string_view field) const {
  const tables::Field* f = tables::findField(table_, field);
  if (!f) throw Error("Tabela " + std::string(table_.name) + " nie ma pola " + std::string(field) + ".");
  // findField answers with a pointer into the table's fields, so its distance from the first is
  // the position in fields_: the third field gives 2.
  return static_cast<std::size_t>(f - table_.fields.data());
}

Value& Record::operator[](std::string_view field) { return fields_[indexOf(field)]; }
const Value& Record::operator[](std::string_view field) const { return fields_[indexOf(field)]; }

Date Record::date(std::string_view field) const {
  const Value& v = (*this)[field];
  // A record given from outside may hold something else in a date field; it then reads as an empty
  // date.
  return v.isDate() ? v.asDate() : Date();
}

// Values come out in table order, the order the constructor taking values expects.
Value Record::values() const {
  Value out = Value::array(fields_.size());
  out.asArray() = fields_;
  return out;
}

Record recordOf(const FormSpec& form, const Value& self) {
  host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  const bool stored = self.get("Rekord").asInt() != 0;
  // Fields that no control stores keep their empty values here. writeLocked does not write them,
  // so the record's own contents survive.
  Record record(form);
  for (std::size_t i = 0; i < form.controls.size(); ++i)
    if (storesValue(form, i)) {
      const std::string_view field = form.controls[i].field;
      // For a new entry nothing is read from the area, so items of whichever record it stands on
      // cannot slip into a choice list.
      record[field] = controlValue(form, self, i, stored ? host::field(field) : Value());
    }
  return record;
}

Refusals refusalsOf(const FormSpec& form, RecordCheck check, const Record& record) {
  Refusals refusals;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    // A required control must name a field of the table, as record[] throws otherwise. For a
    // choice box the whole joined list is tested, so any ticked box of the field satisfies it.
    if (c.required && isEmpty(record[c.field])) refusals.push_back({std::string(c.message), i + 1});
  }
  // Runs even when required fields are empty, so a form's check must cope with empty values. Its
  // refusals follow those above.
  if (check) check(record, refusals);
  return refusals;
}

bool writeLocked(const FormSpec& form, const Value& self, RecordCompletion complete) {
  // On false nothing has been written; saveRenaming relies on this to stop before touching any
  // consent.
  if (!host::recLock()) return false;
  const RecordLock held;
  // Read under the lock: a choice list keeps the items the stored record holds.
  Record record = recordOf(form, self);
  // Must come between reading and writing. A field it fills reaches the database only if some
  // control stores that field.
  if (complete) complete(record);
  for (std::size_t i = 0; i < form.controls.size(); ++i)
    if (storesValue(form, i)) host::setField(form.controls[i].field, record[form.controls[i].field]);
  return true;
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
    // A stored record still under the old name is left alone. If it already has the new name, the
    // picker must follow: with "B" stored and "A" shown after a rename of A to B, a save would
    // otherwise write "A" back.
    if (stored && !differs(oldName, host::field(c.field))) continue;
    picker.send("UstawDana", newName);
  }
  return self;
}

Value keyCondition(const FormSpec& form, const Value& self) {
  // A dictionary's name enters the condition without surrounding blanks; another form's key enters
  // just as its control gives it.
  return Value(host::xqlParse(form.keyCondition, keyOf(form, self)));
}

// No stored text is passed, so a dictionary name always comes trimmed. saveRenaming compares it
// with the trimmed old name, and a difference in blanks starts no rename.
Value keyOf(const FormSpec& form, const Value& self) { return controlValue(form, self, 0); }

Value nameOf(const Value& value) { return value.isText() ? Value(std::string(trimBlanks(value.asText()))) : value; }

Value rules(const FormSpec& form) {
  namespace z = protocol::zasady;
  // Entries are appended in control order, fieldless controls included, so an entry's position
  // equals the control number in a refusal.
  Value controls = Value::array(std::size_t{0});
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const ControlSpec& c = form.controls[i];
    std::string label;
    // Several labels are joined by a blank; a control without label text, such as a check box,
    // goes by its caption.
    for (const Label& l : c.labels) label += (label.empty() ? "" : " ") + std::string(l.text);
    if (label.empty()) label = c.caption;
    // The size is the index of the last element set below, so an element added after it needs a
    // larger size.
    Value entry = Value::array(z::kDateRequired);
    // A list of choices is one value, its first box's.
    entry[z::kField] = storesValue(form, i) ? c.field : std::string_view();
    entry[z::kLabel] = label;
    entry[z::kRequired] = c.required;
    entry[z::kMessage] = c.message;
    // A disabled one is filled by the form itself (a consent's withdrawal date).
    entry[z::kDateRequired] = c.kind == Control::Date && !c.disabled;
    controls.asArray().push_back(entry);
  }
  Value answer = Value::array(z::kControls);
  answer[z::kTable] = form.table;
  answer[z::kKeyCondition] = form.keyCondition;
  answer[z::kRepeatableKey] = form.repeatableKey;
  answer[z::kControls] = controls;
  return answer;
}

namespace {

// PolaWypelnione: the first refusal told, the cursor put in its control.
bool checkControls(const FormSpec& form, const FormMethods& own, const Value& self) {
  // This reading is made without the record lock and without completion; writeLocked reads the
  // controls afresh when saving.
  const Refusals refusals = refusalsOf(form, own.check, recordOf(form, self));
  if (refusals.empty()) return true;
  self.send(protocol::kNieprawidlowePole, refusals.front().message, static_cast<int>(refusals.front().control));
  return false;
}

// SprawdzRekord: the same on a record given from outside.
Value checkRecord(const FormSpec& form, const FormMethods& own, Args args) {
  namespace s = protocol::sprawdz;
  Record record(form, args.empty() ? Value() : args[0]);
  const Refusals refusals = refusalsOf(form, own.check, record);
  // Completion runs only on an accepted record; a refused one is returned with the values it came
  // with.
  if (refusals.empty() && own.complete) own.complete(record);
  Value list = Value::array(refusals.size());
  for (std::size_t i = 0; i < refusals.size(); ++i)
    list[i + 1] = Value::array({refusals[i].message, static_cast<long long>(refusals[i].control)});
  Value answer = Value::array(s::kValues);
  answer[s::kRefusals] = list;
  answer[s::kValues] = record.values();
  return answer;
}

}  // namespace

std::vector<module::MethodEntry> formMethods(const FormSpec& form, const FormMethods& own) {
  using K = MethodKind;
  // The lambdas hold the form by reference, so the spec must outlive the class. The shared
  // function is held as a plain pointer.
  const auto hook = [&form](Value (*shared)(const FormSpec&, const Value&)) -> MethodFn {
    return [&form, shared](const Value& self, Args) { return shared(form, self); };
  };
  // own.complete takes effect on saving only through this default; a form with its own
  // ZapiszZmiany has to hand its completion to writeLocked itself.
  const MethodFn save = [&form, complete = own.complete](const Value& self, Args) {
    writeLocked(form, self, complete);
    return self;
  };
  std::vector<module::MethodEntry> methods = {
      {protocol::kTworzPola, K::Instance, own.tworzPola ? own.tworzPola : hook(createControls)},
      {protocol::kSaZmiany, K::Instance, [&form](const Value& self, Args) { return Value(hasChanges(form, self)); }},
      {protocol::kZapiszZmiany, K::Instance, own.zapiszZmiany ? own.zapiszZmiany : save},
      {protocol::kPolaWypelnione, K::Instance,
       [&form, own](const Value& self, Args) { return Value(checkControls(form, own, self)); }},
      {protocol::kWypelnijPola, K::Instance, own.wypelnijPola ? own.wypelnijPola : hook(fillControls)},
  };
  if (!form.keyCondition.empty()) methods.push_back({protocol::kIstniejeKluczSQL, K::Instance, hook(keyCondition)});
  methods.insert(methods.end(), own.extra.begin(), own.extra.end());
  methods.push_back(module::forwardToParent(protocol::kInit));
  methods.push_back(module::initClassEntry());
  methods.push_back({protocol::kZasadyPol, K::ClassMethod, [&form](const Value&, Args) { return rules(form); }});
  methods.push_back({protocol::kSprawdzRekord, K::ClassMethod,
                     [&form, own](const Value&, Args args) { return checkRecord(form, own, args); }});
  for (const ControlSpec& c : form.controls)
    if (c.kind == Control::SourcePicker || c.kind == Control::KindPicker) {
      methods.push_back({protocol::kPoZmianieNazwy, K::Instance,
                         [&form](const Value& self, Args args) { return followRename(form, self, args); }});
      // One entry is enough however many pickers there are, as followRename visits them all.
      break;
    }
  return methods;
}

Class* formClass(module::ClassSlot& slot, std::string_view name, const FormSpec& form,
                 std::span<const module::MethodEntry> methods) {
  // The check is passed as a function, to be run by classFunction; it refers to form, which must
  // still exist then.
  return module::classFunction(slot, {name, "OknoEdycji", methods, [&form] { return disagreement(form); }});
}

}  // namespace rodo::forms
