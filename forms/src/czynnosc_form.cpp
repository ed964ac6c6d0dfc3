// EdycjaCzynnosciPrzetwarzaniaDanychOsobowych: the form of one processing
// activity (table RCP), whose name is its unique key.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"

namespace rodo::forms {
namespace {

using C = Control;

constexpr Label kNazwa[] = {{"Nazwa czynności", 10, 550}};
constexpr Label kCel[] = {{"Cel przetwarzania", 10, 520}};
constexpr Label kOd[] = {{"Data rozpoczęcia", 10, 460}};
constexpr Label kDo[] = {{"Data zakończenia", 10, 430}};
constexpr Label kOsoby[] = {{"Kategorie osób", 10, 400}};
constexpr Label kDane[] = {{"Kategorie danych", 10, 370}};
constexpr Label kZrodlo[] = {{"Źródło danych", 10, 310}};
constexpr Label kUsun[] = {{"Planowany termin usunięcia danych", 10, 280}};
constexpr Label kWsp[] = {{"Współadministrator", 10, 250}};
constexpr Label kPod[] = {{"Podmiot przetwarzający", 10, 220}};
constexpr Label kOdb[] = {{"Kategorie odbiorców danych", 10, 190}};
constexpr Label kSystem[] = {{"Nazwa systemu", 10, 160}};
constexpr Label kOpis[] = {{"Opis techniczny i organizacyjny", 10, 140}, {"środków bezpieczeństwa", 10, 125}};
constexpr Label kDpia[] = {{"Ocena skutków dla ochrony", 10, 70}};

// One control a row: the table reads as the form looks.
// clang-format off
const ControlSpec kControls[] = {
    {kNazwa, C::Text, 200, 550, 250, 20, true, false, {}, "NAZWA", "Pole nazwy czynności nie zostało wypełnione"},
    {kCel, C::Description, 200, 490, 250, 50, true, false, {}, "CEL", "Pole celu przetwarzania nie zostało wypełnione"},
    {kOd, C::DateMayBeEmpty, 200, 460, 0, 0, false, false, {}, "PRZE_OD", {}},
    {kDo, C::DateMayBeEmpty, 200, 430, 0, 0, false, false, {}, "PRZE_DO", {}},
    {kOsoby, C::Text, 200, 400, 250, 20, true, false, {}, "KAT_OSOB", "Pole kategorii osób nie zostało wypełnione"},
    {kDane, C::Description, 200, 340, 250, 50, true, false, {}, "KAT_DANYCH", "Pole kategorii danych nie zostało wypełnione"},
    {kZrodlo, C::Text, 200, 310, 250, 20, true, false, {}, "ZRODLO", "Pole źródła danych nie zostało wypełnione"},
    {kUsun, C::Text, 200, 280, 250, 20, true, false, {}, "P_USUN",
     "Pole planowanego terminu usunięcia danych nie zostało wypełnione"},
    {kWsp, C::Client, 200, 250, 230, 20, false, false, {}, "WSP_ADM", {}},
    {kPod, C::Client, 200, 220, 230, 20, false, false, {}, "POD_PRZ", {}},
    {kOdb, C::Text, 200, 190, 250, 20, true, false, {}, "KAT_ODB", "Pole kategorii odbiorców nie zostało wypełnione"},
    {kSystem, C::Text, 200, 160, 250, 20, false, false, {}, "SYSTEM", {}},
    {kOpis, C::Description, 200, 100, 250, 50, true, false, {}, "OPIS_T",
     "Pole opisu technicznego odbiorców nie zostało wypełnione"},
    {kDpia, C::Description, 200, 40, 250, 50, true, false, {}, "DPIA", "Pole oceny skutków dla ochrony nie zostało wypełnione"},
};
// clang-format on

const FormSpec kForm = {465, 605, "RCP", false, kControls, "NAZWA = {1}", {}};

const std::vector<module::MethodEntry> kMethods = formMethods(kForm);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::forms;
  return formClass(slot, "EdycjaCzynnosciPrzetwarzaniaDanychOsobowych", kForm, kMethods);
}
