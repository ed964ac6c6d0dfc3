// EdycjaNaruszeniaPrzetwarzaniaDanychOsobowych: the form of one breach
// (table RNP); two breaches may be identical in every field.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/protocol.h"

namespace rodo::forms {
namespace {

using C = Control;

constexpr Label kData[] = {{"Data naruszenia", 10, 370}};
constexpr Label kRodzaj[] = {{"Rodzaj naruszenia", 10, 340}};
constexpr Label kOpis[] = {{"Okoliczności naruszenia", 10, 250}};
constexpr Label kZakres[] = {{"Zakres naruszenia", 10, 190}};
constexpr Label kSkutki[] = {{"Skutki naruszenia", 10, 130}};
constexpr Label kAkcja[] = {{"Podjęte działania naprawcze", 10, 70}};

// One control a row: the table reads as the form looks.
// clang-format off
const ControlSpec kControls[] = {
    {kData, C::Date, 200, 370, 0, 0, false, false, {}, "DATA", {}},
    {kRodzaj, C::Text, 200, 340, 250, 20, true, false, {}, "RODZAJ", "Pole rodzaju naruszenia nie zostało wypełnione"},
    {{}, C::Check, 10, 310, 0, 0, false, false, "Podlega obowiązkowi zgłoszenia organowi nadzorczemu", "OB_NAD", {}},
    {{}, C::Check, 10, 280, 0, 0, false, false, "Podlega obowiązkowi zawiadomienia osoby, której dane dotyczą", "OB_OS",
     {}},
    {kOpis, C::Description, 200, 220, 250, 50, true, false, {}, "OPIS",
     "Pole okoliczności naruszenia nie zostało wypełnione"},
    {kZakres, C::Description, 200, 160, 250, 50, true, false, {}, "ZAKRES",
     "Pole zakresu naruszenia nie zostało wypełnione"},
    {kSkutki, C::Description, 200, 100, 250, 50, true, false, {}, "SKUTKI",
     "Pole skutków naruszenia nie zostało wypełnione"},
    {kAkcja, C::Description, 200, 40, 250, 50, true, false, {}, "AKCJA",
     "Pole podjętych działań naprawczych nie zostało wypełnione"},
};
// clang-format on

// The handling of the breach (the host's, in a window of its own).
const module::HostButton kHostButtons[] = {{"Obsługa naruszenia…", 0, protocol::kObslugaNaruszenia, keys::kF6}};

const FormSpec kForm = {465, 425, "RNP", true, kControls, {}, kHostButtons};

const std::vector<module::MethodEntry> kMethods = formMethods(kForm);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJANARUSZENIAPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::forms;
  return formClass(slot, "EdycjaNaruszeniaPrzetwarzaniaDanychOsobowych", kForm, kMethods);
}
