// EdycjaKategoriiCzynnosciPrzetwarzania: the form of one category of
// processing done for a controller, the client chosen from the client
// register (table RKP); a controller may have several.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"

namespace rodo::forms {
namespace {

using C = Control;

constexpr Label kAdmin[] = {{"Administrator (klient)", 10, 430}};
constexpr Label kOd[] = {{"Data umowy powierzenia", 10, 400}};
constexpr Label kDo[] = {{"Umowa obowiązuje do", 10, 370}};
constexpr Label kKategorie[] = {{"Kategorie przetwarzania", 10, 340}};
constexpr Label kPodproc[] = {{"Podmioty podprzetwarzające", 10, 280}};
constexpr Label kPrzekaz[] = {{"Przekazanie do państwa trzeciego", 10, 220}, {"i zabezpieczenia", 10, 205}};
constexpr Label kOpis[] = {{"Ogólny opis środków", 10, 160}, {"bezpieczeństwa", 10, 145}};
constexpr Label kUwagi[] = {{"Uwagi", 10, 100}};

// One control a row: the table reads as the form looks.
// clang-format off
const ControlSpec kControls[] = {
    {kAdmin, C::Client, 200, 430, 230, 20, true, false, {}, "ADMIN", "Pole administratora nie zostało wypełnione"},
    {kOd, C::Date, 200, 400, 0, 0, false, false, {}, "UM_OD", {}},
    {kDo, C::DateMayBeEmpty, 200, 370, 0, 0, false, false, {}, "UM_DO", {}},
    {kKategorie, C::Description, 200, 310, 250, 50, true, false, {}, "KATEGORIE",
     "Pole kategorii przetwarzania nie zostało wypełnione"},
    {kPodproc, C::Description, 200, 250, 250, 50, false, false, {}, "PODPROC", {}},
    {kPrzekaz, C::Description, 200, 190, 250, 50, false, false, {}, "PRZEKAZ", {}},
    {kOpis, C::Description, 200, 130, 250, 50, true, false, {}, "OPIS_T",
     "Pole opisu środków bezpieczeństwa nie zostało wypełnione"},
    {kUwagi, C::Description, 200, 70, 250, 50, false, false, {}, "UWAGI", {}},
};
// clang-format on

const FormSpec kForm = {465, 485, "RKP", true, kControls, {}, {}};

const std::vector<module::MethodEntry> kMethods = formMethods(kForm);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJAKATEGORIICZYNNOSCIPRZETWARZANIA() {
  using namespace rodo::forms;
  return formClass(slot, "EdycjaKategoriiCzynnosciPrzetwarzania", kForm, kMethods);
}
