// The edit-form protocol, written once: each form is a FormSpec, a table of
// its controls, and its hooks call these functions.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/module/class_function.h"
#include "rodo/module/host_button.h"
#include "rodo/runtime/object.h"
#include "rodo/tables/tables.h"

namespace rodo::forms {

// Which control a form shows for a field; its table's field says what the
// field holds and, for text, its input limit.
enum class Control {
  Text,            // POLETEKSTOWE with the field's input limit
  Description,     // POLEOPISU
  Date,            // POLEDATY that takes no empty entry
  DateMayBeEmpty,  // POLEDATY with mozeBycPuste, emptied after create
  Check,           // POLEZAZNACZENIA; the label text is its caption
  Client,          // POLEKLIENTA
  SourcePicker,    // PoleZrodla
  KindPicker,      // PoleZgody
  // POLEZAZNACZENIA for one item of a fixed list (its `choice`) that a text
  // field holds with the other items chosen (choice_list.h). The first
  // control of a field speaks for the list: required, its message, its rule.
  Choice,
};

struct Label {
  std::string_view text;
  int x, y;
};

struct ControlSpec {
  std::span<const Label> labels;  // created just before the control
  Control kind;
  int x, y;
  int width = 0, height = 0;     // none for dates and check boxes
  bool required = false;         // marked wymagane and tested by PolaWypelnione
  bool disabled = false;         // disabled right after it is stored
  std::string_view caption;      // check boxes only
  std::string_view field;        // empty: the control is not stored
  std::string_view message;      // validation message of a required control
  std::string_view choice = {};  // Choice only: the item stored when ticked
};

struct FormSpec {
  int width, height;       // Rozmiar
  std::string_view table;  // a table of tables/
  bool repeatableKey;
  std::span<const ControlSpec> controls;  // Pole[1] is controls[0]
  std::string_view keyCondition;          // "NAZWA = {1}", or empty
  // Beside "Zapisz" and "Anuluj", when the host announces their functions.
  std::span<const module::HostButton> hostButtons;
};

// What in the form disagrees with its table in tables/: a field the table
// does not have, a control that cannot show the field's kind, a picker of
// another dictionary than the field names; empty when all agree.
std::string disagreement(const FormSpec& form);

// A record as a save stores it: its table's fields in the table's order.
// What the form's checks and computed fields work on, whether the values
// come from the form's controls or from outside (SprawdzRekord).
class Record {
 public:
  // Every field empty of its kind.
  explicit Record(const FormSpec& form);
  // The given values; an Error when they are not the table's fields.
  Record(const FormSpec& form, const Value& values);
  // A field of the table (any case); an Error for one it does not have.
  Value& operator[](std::string_view field);
  const Value& operator[](std::string_view field) const;
  // A date field's date (the empty date for anything else).
  Date date(std::string_view field) const;
  Value values() const;

 private:
  std::size_t indexOf(std::string_view field) const;
  const tables::Table& table_;
  std::vector<Value> fields_;
};

// Why a save is refused: the message the form tells and its control,
// Pole[control].
struct Refusal {
  std::string message;
  std::size_t control;
};
using Refusals = std::vector<Refusal>;

// A form's own checks beyond its required controls, and the fields it
// computes: run on the record a save would store, by the form's save and by
// SprawdzRekord alike.
using RecordCheck = void (*)(const Record& record, Refusals& refusals);
using RecordCompletion = void (*)(Record& record);

Value createControls(const FormSpec& form, const Value& self);
Value fillControls(const FormSpec& form, const Value& self);
bool hasChanges(const FormSpec& form, const Value& self);
// The record the controls hold, as a save would store it.
Record recordOf(const FormSpec& form, const Value& self);
// The required controls left empty, then what `check` adds.
Refusals refusalsOf(const FormSpec& form, RecordCheck check, const Record& record);
// Writes the record the controls hold, its computed fields filled by
// `complete` (when given), into the current record under its lock; false
// when the lock was refused and nothing was written.
bool writeLocked(const FormSpec& form, const Value& self, RecordCompletion complete = {});
Value keyCondition(const FormSpec& form, const Value& self);
// ZasadyPol: the rules of the form's save, as protocol.h lays them out.
Value rules(const FormSpec& form);
// PoZmianieNazwy(table, old name, new name): an entry of a dictionary was
// renamed inside one of the form's pickers. Each picker of that table that
// shows the old name shows the new one, as the rename gave it to the stored
// records, unless the stored record still holds the old name in that field
// (the rename kept it there): a stored value stays shown. Runs with
// Workspace current on record Rekord, as the fill does.
Value followRename(const FormSpec& form, const Value& self, Args args);

// A form's own versions of protocol hooks (empty: the shared one), the
// methods it adds, and its own checks and computed fields.
struct FormMethods {
  // zapiszZmiany: a save that does more than store the record (a
  // dictionary's rename), built on writeLocked.
  MethodFn tworzPola = {}, zapiszZmiany = {}, wypelnijPola = {};
  std::span<const module::MethodEntry> extra = {};  // after the hooks, before INIT
  RecordCheck check = {};
  RecordCompletion complete = {};
};

// The form's method table in registration order: TworzPola, SaZmiany,
// ZapiszZmiany, PolaWypelnione, WypelnijPola, IstniejeKluczSQL when the form
// has a key condition, its extra methods, INIT handed on to OknoEdycji,
// initClass, ZasadyPol and SprawdzRekord (on the class), and PoZmianieNazwy
// when it has pickers of a dictionary. PolaWypelnione, ZapiszZmiany and
// SprawdzRekord run the same checks and computed fields (`own`).
std::vector<module::MethodEntry> formMethods(const FormSpec& form, const FormMethods& own = {});

// The class function of a form: the class made once on OknoEdycji, after
// the form is checked against its table.
Class* formClass(module::ClassSlot& slot, std::string_view name, const FormSpec& form,
                 std::span<const module::MethodEntry> methods);

// Releases the lock of the current record when the writes are done, also
// when one of them fails.
struct RecordLock {
  RecordLock() = default;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock();
};

// Pole[i] of the form, counted from 1.
Value control(const Value& self, std::size_t index1);
// The key a keyed form looks for: control 1's value; a dictionary entry's
// name without blanks around it.
Value keyOf(const FormSpec& form, const Value& self);
// A dictionary entry's name as it counts: leading blanks, like trailing
// ones, are no part of it (" Newsletter" is "Newsletter"). A name stored
// with them counts the same way, so that its entry opens unchanged.
Value nameOf(const Value& value);

}  // namespace rodo::forms
