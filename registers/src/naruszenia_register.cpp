// RejestrNaruszenPrzetwarzaniaDanychOsobowych: the register of breaches
// (table RNP), the only one with logical columns.
#include "register_frame.h"
#include "rodo/module/class_functions.h"

namespace rodo::registers {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view h1[] = {"Data"sv, "naruszenia"sv};
constexpr std::string_view h2[] = {"Rodzaj"sv, "naruszenia"sv};
constexpr std::string_view h3[] = {"Obowiązek zgłoszenia"sv, "organowi nadzorczemu"sv};
constexpr std::string_view h4[] = {"Obowiązek zawiadomienia osoby,"sv, "której dane dotyczą"sv};

const Column kColumns[] = {
    {"DATA", "D", 10, h1, 1},
    {"RODZAJ", "C", 25, h2, {}},
    {"OB_NAD", "L", 25, h3, {}, true},
    {"OB_OS", "L", 25, h4, {}, true},
};
// The breach table has no name field: a breach is named by its kind.
constexpr std::string_view kQuestionFields[] = {"RODZAJ"sv};

const RegisterSpec kRegister = {
    REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH,
    EDYCJANARUSZENIAPRZETWARZANIADANYCHOSOBOWYCH,
    "Rejestr naruszeń przetwarzania danych osobowych",
    276,
    "RNP",
    3,
    kColumns,
    "Nowe naruszenie przetwarzania danych osobowych",
    "Klonowanie naruszenia przetwarzania danych osobowych",
    "Edycja naruszenia przetwarzania danych osobowych",
    "Czy jesteś pewien, że chcesz usunąć wybrane naruszenie ",
    kQuestionFields,
    false,
};

Value initMethod(const Value& self, Args args) { return init(kRegister, self, args); }
Value usunMethod(const Value& self, Args) { return usun(kRegister, self); }
Value drukujMethod(const Value& self, Args) { return drukuj(kRegister, self); }
// Every breach keeps the default colours, whatever its duties.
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

RODO_EXPORT rodo::Class* REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo;
  return module::classFunction(registers::slot,
                               {"RejestrNaruszenPrzetwarzaniaDanychOsobowych", "Plan", registers::kMethods});
}
