// EdycjaUpowaznieniaPrzetwarzaniaDanychOsobowych: the form of one
// authorization (table RUP); one person may hold any number of them.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"

namespace rodo::forms {
namespace {

using C = Control;

// The specs below only point at these label arrays, so they need static lifetime. A label beside a
// 50-high description stands at the control's y + 50 - 20, for example 160 + 30 = 190.
constexpr Label kNazwisko[] = {{"Nazwisko", 10, 340}};
constexpr Label kImie[] = {{"Imię", 10, 310}};
constexpr Label kData[] = {{"Data nadania", 10, 280}};
constexpr Label kOd[] = {{"Data rozpoczęcia", 10, 250}};
constexpr Label kDo[] = {{"Data zakończenia", 10, 220}};
constexpr Label kZakres[] = {{"Zakres", 10, 190}};
constexpr Label kUzytkownik[] = {{"Użytkownik", 10, 130}};
constexpr Label kStanowisko[] = {{"Stanowisko", 10, 100}};
constexpr Label kUwagi[] = {{"Uwagi", 10, 70}};

// Row order is the Pole numbering and the order of the required test, so an empty surname is
// reported before an empty first name. The start date takes no empty entry, while the end date may
// stay empty.
const ControlSpec kControls[] = {
    {kNazwisko, C::Text, 200, 340, 250, 20, true, false, {}, "NAZWISKO", "Pole nazwiska nie zostało wypełnione"},
    {kImie, C::Text, 200, 310, 250, 20, true, false, {}, "IMIE", "Pole imienia nie zostało wypełnione"},
    {kData, C::Date, 200, 280, 0, 0, false, false, {}, "DATA", {}},
    {kOd, C::Date, 200, 250, 0, 0, false, false, {}, "UP_OD", {}},
    {kDo, C::DateMayBeEmpty, 200, 220, 0, 0, false, false, {}, "UP_DO", {}},
    {kZakres, C::Description, 200, 160, 250, 50, false, false, {}, "ZAKRES", {}},
    {kUzytkownik, C::Text, 200, 130, 250, 20, false, false, {}, "UZYTKOWNIK", {}},
    {kStanowisko, C::Text, 200, 100, 250, 20, false, false, {}, "STANOWISKO", {}},
    {kUwagi, C::Description, 200, 40, 250, 50, false, false, {}, "UWAGI", {}},
};

// The key may repeat and there is no key condition, so formMethods adds no IstniejeKluczSQL.
const FormSpec kForm = {465, 395, "RUP", true, kControls, {}, {}};

// Stands below kForm because objects of one file are initialized from top to bottom.
const std::vector<module::MethodEntry> kMethods = formMethods(kForm);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJAUPOWAZNIENIAPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::forms;
  return formClass(slot, "EdycjaUpowaznieniaPrzetwarzaniaDanychOsobowych", kForm, kMethods);
}
