// EdycjaUpowaznieniaPrzetwarzaniaDanychOsobowych: the form of one
// authorization (table RUP); one person may hold any number of them.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"

namespace rodo::forms {
namespace {

using C = Control;

constexpr Label kNazwisko[] = {{"Nazwisko", 10, 340}};
constexpr Label kImie[] = {{"Imię", 10, 310}};
constexpr Label kData[] = {{"Data nadania", 10, 280}};
constexpr Label kOd[] = {{"Data rozpoczęcia", 10, 250}};
constexpr Label kDo[] = {{"Data zakończenia", 10, 220}};
constexpr Label kZakres[] = {{"Zakres", 10, 190}};
constexpr Label kUzytkownik[] = {{"Użytkownik", 10, 130}};
constexpr Label kStanowisko[] = {{"Stanowisko", 10, 100}};
constexpr Label kUwagi[] = {{"Uwagi", 10, 70}};

const ControlSpec kControls[] = {
    {kNazwisko, C::Text, 200, 340, 250, 20, 50, true, false, {}, "NAZWISKO", "Pole nazwiska nie zostało wypełnione"},
    {kImie, C::Text, 200, 310, 250, 20, 50, true, false, {}, "IMIE", "Pole imienia nie zostało wypełnione"},
    {kData, C::Date, 200, 280, 0, 0, 0, false, false, {}, "DATA", {}},
    {kOd, C::Date, 200, 250, 0, 0, 0, false, false, {}, "UP_OD", {}},
    {kDo, C::DateMayBeEmpty, 200, 220, 0, 0, 0, false, false, {}, "UP_DO", {}},
    {kZakres, C::Description, 200, 160, 250, 50, 0, false, false, {}, "ZAKRES", {}},
    {kUzytkownik, C::Text, 200, 130, 250, 20, 50, false, false, {}, "UZYTKOWNIK", {}},
    {kStanowisko, C::Text, 200, 100, 250, 20, 50, false, false, {}, "STANOWISKO", {}},
    {kUwagi, C::Description, 200, 40, 250, 50, 0, false, false, {}, "UWAGI", {}},
};

const FormSpec kForm = {465, 395, "RUP", true, kControls, {}};

Value TworzPola(const Value& self, Args) { return createControls(kForm, self); }
Value SaZmiany(const Value& self, Args) { return hasChanges(kForm, self); }
Value ZapiszZmiany(const Value& self, Args) { return saveLocked(kForm, self); }
Value PolaWypelnione(const Value& self, Args) { return requiredFilled(kForm, self); }
Value WypelnijPola(const Value& self, Args) { return fillControls(kForm, self); }

const module::MethodEntry kMethods[] = {
    {"TworzPola", MethodKind::Instance, TworzPola},
    {"SaZmiany", MethodKind::Instance, SaZmiany},
    {"ZapiszZmiany", MethodKind::Instance, ZapiszZmiany},
    {"PolaWypelnione", MethodKind::Instance, PolaWypelnione},
    {"WypelnijPola", MethodKind::Instance, WypelnijPola},
    module::forwardToParent("INIT"),
    module::initClassEntry(),
};

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJAUPOWAZNIENIAPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo;
  return module::classFunction(forms::slot,
                               {"EdycjaUpowaznieniaPrzetwarzaniaDanychOsobowych", "OknoEdycji", forms::kMethods});
}
