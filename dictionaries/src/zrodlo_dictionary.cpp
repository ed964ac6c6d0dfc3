// The data-source dictionary (table ZRODLO): the form EdycjaZrodla and the
// picker PoleZrodla.
#include "dictionary.h"
#include "rodo/module/class_functions.h"

namespace rodo::dictionaries {
namespace {

using forms::Control;

constexpr forms::Label kNazwa[] = {{"Nazwa", 10, 40}};

const forms::ControlSpec kControls[] = {
    {kNazwa, Control::Text, 200, 40, 250, 20, 50, true, false, {}, "ZRODLO", "Pole nazwy źródła nie zostało wypełnione"},
};
const forms::FormSpec kForm = {465, 95, "ZRODLO", false, kControls, "ZRODLO = {1}"};
// Only the source of a consent follows a rename; its withdrawal source keeps
// the name it was withdrawn through.
const RenameSpec kRename = {"ZRODLO", "FROM RZP WHERE ZRODLO={1}", "ZRODLO"};

Value TworzPola(const Value& self, Args) { return forms::createControls(kForm, self); }
Value SaZmiany(const Value& self, Args) { return forms::hasChanges(kForm, self); }
Value ZapiszZmiany(const Value& self, Args) { return saveRenaming(kForm, kRename, self); }
Value PolaWypelnione(const Value& self, Args) { return forms::requiredFilled(kForm, self); }
Value WypelnijPola(const Value& self, Args) { return forms::fillControls(kForm, self); }
Value IstniejeKluczSQL(const Value& self, Args) { return forms::keyCondition(kForm, self); }

const module::MethodEntry kFormMethods[] = {
    {"TworzPola", MethodKind::Instance, TworzPola},
    {"SaZmiany", MethodKind::Instance, SaZmiany},
    {"ZapiszZmiany", MethodKind::Instance, ZapiszZmiany},
    {"PolaWypelnione", MethodKind::Instance, PolaWypelnione},
    {"WypelnijPola", MethodKind::Instance, WypelnijPola},
    {"IstniejeKluczSQL", MethodKind::Instance, IstniejeKluczSQL},
    module::forwardToParent("INIT"),
    module::initClassEntry(),
};

const ConsentUse kUses[] = {
    {kRename.query, " jako źródło pozyskania"},
    {"FROM RZP WHERE ZRODLO_W={1}", " jako źródło wycofania"},
};
const PickerSpec kPicker = {
    POLEZRODLA, EDYCJAZRODLA, "ZRODLO", {"ZRODLO", "ZRODLO"}, {"Źródło", ""}, {50, 0},
    "Nowe źródło", "Edycja źródła", "Czy jesteś pewien, że chcesz usunąć wybrane źródło ", kUses,
};

Value initPickerMethod(const Value& self, Args args) { return initPicker(kPicker, self, args); }
Value zrodlo(const Value& self, Args) { return chosen(self, 1); }

const module::MethodEntry kPickerMethods[] = {
    {"init", MethodKind::Instance, initPickerMethod},
    {"zrodlo", MethodKind::Accessor, zrodlo},
    module::initClassEntry(),
};

module::ClassSlot formSlot, pickerSlot;

}  // namespace
}  // namespace rodo::dictionaries

RODO_EXPORT rodo::Class* EDYCJAZRODLA() {
  using namespace rodo;
  return module::classFunction(dictionaries::formSlot, {"EdycjaZrodla", "OknoEdycji", dictionaries::kFormMethods});
}

RODO_EXPORT rodo::Class* POLEZRODLA() {
  using namespace rodo;
  return module::classFunction(dictionaries::pickerSlot, {"PoleZrodla", "PolePrzegladarki", dictionaries::kPickerMethods});
}
