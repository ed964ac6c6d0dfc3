// The consent-kind dictionary (table ZGODA): the form EdycjaZgody and the
// picker PoleZgody.
#include "dictionary.h"
#include "rodo/module/class_functions.h"

namespace rodo::dictionaries {
namespace {

using forms::Control;

constexpr forms::Label kNazwa[] = {{"Nazwa", 10, 160}};
constexpr forms::Label kTresc[] = {{"Treść", 10, 130}};

// The name stays first because saveRenaming reads the new name from control 1.
const forms::ControlSpec kControls[] = {
    {kNazwa, Control::Text, 100, 160, 450, 20, true, false, {}, "ZGODA", "Pole nazwy zgody nie zostało wypełnione"},
    {kTresc,
     Control::Description,
     100,
     40,
     450,
     110,
     true,
     false,
     {},
     "TRESC",
     "Pole treści zgody nie zostało wypełnione"},
};
const forms::FormSpec kForm = {565, 215, "ZGODA", false, kControls, "ZGODA = {1}", {}};
// Query and rewritten field must be the same field of RZP: saveRenaming asks again after each
// consent, and a rewritten one drops out of the query because its ZGODA no longer equals the old
// name.
const RenameSpec kRename = {"ZGODA", "FROM RZP WHERE ZGODA={1}", "ZGODA"};

Value ZapiszZmiany(const Value& self, Args) { return saveRenaming(kForm, kRename, self); }

const std::vector<module::MethodEntry> kFormMethods = forms::formMethods(kForm, {.zapiszZmiany = ZapiszZmiany});

// Reuses the rename's query, so the delete question counts the consents a rename would look for.
// With an empty role, three of them give "mają 3 zgody; zachowają ją."
const ConsentUse kUses[] = {{kRename.query, ""}};
const PickerSpec kPicker = {
    POLEZGODY,
    EDYCJAZGODY,
    "ZGODA",
    {"ZGODA", "TRESC"},
    {"Zgoda", "Treść"},
    {25, 50},
    "Nowa zgoda",
    "Edycja zgody",
    "Czy jesteś pewien, że chcesz usunąć wybraną zgodę ",
    kUses,
};

// Rekord counts from 1, in the order of kPicker's fields: 1 for ZGODA, 2 for TRESC.
Value zgoda(const Value& self, Args) { return chosen(self, 1); }
Value tresc(const Value& self, Args) { return chosen(self, 2); }

const module::MethodEntry kAccessors[] = {
    {"zgoda", MethodKind::Accessor, zgoda},
    {"tresc", MethodKind::Accessor, tresc},
};
const std::vector<module::MethodEntry> kPickerMethods = pickerMethods(kPicker, kAccessors);

module::ClassSlot formSlot, pickerSlot;

}  // namespace
}  // namespace rodo::dictionaries

RODO_EXPORT rodo::Class* EDYCJAZGODY() {
  using namespace rodo::dictionaries;
  return rodo::forms::formClass(formSlot, "EdycjaZgody", kForm, kFormMethods);
}

RODO_EXPORT rodo::Class* POLEZGODY() {
  using namespace rodo::dictionaries;
  // The check needs RZP's field ZGODA to have this table as its dictionary; otherwise disagreement
  // answers a message.
  return pickerClass(pickerSlot, "PoleZgody", kPicker, kRename, kPickerMethods);
}
