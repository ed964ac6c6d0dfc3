// RejestrUpowaznienPrzetwarzaniaDanychOsobowych: the register of
// authorizations (table RUP).
#include "register_frame.h"
#include "rodo/module/class_functions.h"

namespace rodo::registers {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view h1[] = {"Nazwisko"sv};
constexpr std::string_view h2[] = {"Imię"sv};
constexpr std::string_view h3[] = {"Data"sv, "nadania"sv};
constexpr std::string_view h4[] = {"Upoważnienie"sv, "od"sv};
constexpr std::string_view h5[] = {"Upoważnienie"sv, "do"sv};
constexpr std::string_view h6[] = {"Użytkownik"sv};
constexpr std::string_view h7[] = {"Stanowisko"sv};
constexpr std::string_view h8[] = {"Zakres"sv};

const Column kColumns[] = {
    {"NAZWISKO", "C", 25, h1, 1}, {"IMIE", "C", 25, h2, {}},       {"DATA", "D", 10, h3, 2},
    {"UP_OD", "D", 10, h4, 3},    {"UP_DO", "D", 10, h5, 4},       {"UZYTKOWNIK", "C", 25, h6, {}},
    {"STANOWISKO", "C", 25, h7, {}}, {"ZAKRES", "C", 50, h8, {}},
};
constexpr std::string_view kQuestionFields[] = {"NAZWISKO"sv, "IMIE"sv};

const RegisterSpec kRegister = {
    REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH,
    EDYCJAUPOWAZNIENIAPRZETWARZANIADANYCHOSOBOWYCH,
    "Rejestr upoważnień przetwarzania danych osobowych",
    275,
    "RUP",
    2,
    kColumns,
    "Nowe upoważnienie przetwarzania danych osobowych",
    "Klonowanie upoważnienia przetwarzania danych osobowych",
    "Edycja upoważnienia przetwarzania danych osobowych",
    "Czy jesteś pewien, że chcesz usunąć wybraną pozycję ",
    kQuestionFields,
    false,
};

Value initMethod(const Value& self, Args args) { return init(kRegister, self, args); }
Value usunMethod(const Value& self, Args) { return usun(kRegister, self); }
Value drukujMethod(const Value& self, Args) { return drukuj(kRegister, self); }
// Every authorization, also one that has ended, keeps the default colours.
Value colorBlockMethod(const Value&, Args) { return {}; }

const module::MethodEntry kMethods[] = {
    {"init", MethodKind::Instance, initMethod},
    {"usun", MethodKind::Instance, usunMethod},
    {"Drukuj", MethodKind::Instance, drukujMethod},
    {"colorBlock", MethodKind::Instance, colorBlockMethod},
    module::initClassEntry(),
};

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::registers

RODO_EXPORT rodo::Class* REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo;
  return module::classFunction(registers::slot,
                               {"RejestrUpowaznienPrzetwarzaniaDanychOsobowych", "Plan", registers::kMethods});
}
