// The data-source dictionary (table ZRODLO): the form EdycjaZrodla and the
// picker PoleZrodla.
#include "dictionary.h"
#include "rodo/module/class_functions.h"

namespace rodo::dictionaries {
namespace {

using forms::Control;

constexpr forms::Label kNazwa[] = {{"Nazwa", 10, 40}};

// The single field is also control 1, where saveRenaming looks for the new name.
const forms::ControlSpec kControls[] = {
    {kNazwa, Control::Text, 200, 40, 250, 20, true, false, {}, "ZRODLO", "Pole nazwy źródła nie zostało wypełnione"},
};
const forms::FormSpec kForm = {465, 95, "ZRODLO", false, kControls, "ZRODLO = {1}", {}};
// Only the source of a consent follows a rename; its withdrawal source keeps
// the name it was withdrawn through.
const RenameSpec kRename = {"ZRODLO", "FROM RZP WHERE ZRODLO={1}", "ZRODLO"};

Value ZapiszZmiany(const Value& self, Args) { return saveRenaming(kForm, kRename, self); }

const std::vector<module::MethodEntry> kFormMethods = forms::formMethods(kForm, {.zapiszZmiany = ZapiszZmiany});

// The counts join into one sentence: one consent from the first query and two from the second give
// "ma 1 zgoda jako źródło pozyskania i 2 jako źródło wycofania; zachowają ją.", in the plural
// because the total is 3.
const ConsentUse kUses[] = {
    {kRename.query, " jako źródło pozyskania"},
    {"FROM RZP WHERE ZRODLO_W={1}", " jako źródło wycofania"},
};
// initPicker passes on exactly two columns, so the name fills both places, the second with no
// heading and width 0. The init method and the class check hold this object by reference, so it
// must outlive them.
const PickerSpec kPicker = {
    POLEZRODLA,
    EDYCJAZRODLA,
    "ZRODLO",
    {"ZRODLO", "ZRODLO"},
    {"Źródło", ""},
    {50, 0},
    "Nowe źródło",
    "Edycja źródła",
    "Czy jesteś pewien, że chcesz usunąć wybrane źródło ",
    kUses,
};

Value zrodlo(const Value& self, Args) { return chosen(self, 1); }

const module::MethodEntry kAccessors[] = {
    {"zrodlo", MethodKind::Accessor, zrodlo},
};
const std::vector<module::MethodEntry> kPickerMethods = pickerMethods(kPicker, kAccessors);

// Form and picker are separate classes, so each has a slot of its own.
module::ClassSlot formSlot, pickerSlot;

}  // namespace
}  // namespace rodo::dictionaries

RODO_EXPORT rodo::Class* EDYCJAZRODLA() {
  using namespace rodo::dictionaries;
  return rodo::forms::formClass(formSlot, "EdycjaZrodla", kForm, kFormMethods);
}

RODO_EXPORT rodo::Class* POLEZRODLA() {
  using namespace rodo::dictionaries;
  return pickerClass(pickerSlot, "PoleZrodla", kPicker, kRename, kPickerMethods);
}
