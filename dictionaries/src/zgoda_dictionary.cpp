// The consent-kind dictionary (table ZGODA): the form EdycjaZgody and the
// picker PoleZgody.
#include "dictionary.h"
#include "rodo/module/class_functions.h"

namespace rodo::dictionaries {
namespace {

using forms::Control;

constexpr forms::Label kNazwa[] = {{"Nazwa", 10, 160}};
constexpr forms::Label kTresc[] = {{"Treść", 10, 130}};

const forms::ControlSpec kControls[] = {
    {kNazwa, Control::Text, 100, 160, 450, 20, 25, true, false, {}, "ZGODA", "Pole nazwy zgody nie zostało wypełnione"},
    {kTresc, Control::Description, 100, 40, 450, 110, 0, true, false, {}, "TRESC",
     "Pole treści zgody nie zostało wypełnione"},
};
const forms::FormSpec kForm = {565, 215, "ZGODA", false, kControls, "ZGODA = {1}"};
const RenameSpec kRename = {"ZGODA", "FROM RZP WHERE ZGODA={1}", "ZGODA"};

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

const ConsentUse kUses[] = {{kRename.query, ""}};
const PickerSpec kPicker = {
    POLEZGODY, EDYCJAZGODY, "ZGODA", {"ZGODA", "TRESC"}, {"Zgoda", "Treść"}, {25, 50},
    "Nowa zgoda", "Edycja zgody", "Czy jesteś pewien, że chcesz usunąć wybraną zgodę ", kUses,
};

Value initPickerMethod(const Value& self, Args args) { return initPicker(kPicker, self, args); }
Value zgoda(const Value& self, Args) { return chosen(self, 1); }
Value tresc(const Value& self, Args) { return chosen(self, 2); }

const module::MethodEntry kPickerMethods[] = {
    {"init", MethodKind::Instance, initPickerMethod},
    {"zgoda", MethodKind::Accessor, zgoda},
    {"tresc", MethodKind::Accessor, tresc},
    module::initClassEntry(),
};

module::ClassSlot formSlot, pickerSlot;

}  // namespace
}  // namespace rodo::dictionaries

RODO_EXPORT rodo::Class* EDYCJAZGODY() {
  using namespace rodo;
  return module::classFunction(dictionaries::formSlot, {"EdycjaZgody", "OknoEdycji", dictionaries::kFormMethods});
}

RODO_EXPORT rodo::Class* POLEZGODY() {
  using namespace rodo;
  return module::classFunction(dictionaries::pickerSlot, {"PoleZgody", "PolePrzegladarki", dictionaries::kPickerMethods});
}
