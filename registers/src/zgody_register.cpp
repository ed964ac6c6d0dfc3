// RejestrZgodPrzetwarzaniaDanychOsobowych: the register of consents (table
// RZP); withdrawn consents stand out by colour.
#include "register_frame.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/host.h"

namespace rodo::registers {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view h1[] = {"Data"sv, "wyrażenia"sv};
constexpr std::string_view h2[] = {"Nazwisko"sv};
constexpr std::string_view h3[] = {"Imię"sv};
constexpr std::string_view h4[] = {"Źródło"sv, "pozyskania"sv};
constexpr std::string_view h5[] = {"Zgoda"sv};
constexpr std::string_view h6[] = {"Data"sv, "wycofania"sv};
constexpr std::string_view h7[] = {"Źródło"sv, "wycofania"sv};

const Column kColumns[] = {
    {"DATA", "D", 10, h1, 2},      {"NAZWISKO", "C", 25, h2, 1}, {"IMIE", "C", 25, h3, {}},
    {"ZRODLO", "C", 25, h4, {}},   {"ZGODA", "C", 25, h5, {}},   {"DATA_W", "D", 10, h6, 3},
    {"ZRODLO_W", "C", 25, h7, {}},
};
constexpr std::string_view kQuestionFields[] = {"NAZWISKO"sv, "IMIE"sv};

const RegisterSpec kRegister = {
    REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH,
    EDYCJAZGODYPRZETWARZANIADANYCHOSOBOWYCH,
    "Rejestr zgód przetwarzania danych osobowych",
    277,
    "RZP",
    3,
    kColumns,
    "Nowa zgoda przetwarzania danych osobowych",
    "Klonowanie zgody przetwarzania danych osobowych",
    "Edycja zgody przetwarzania danych osobowych",
    "Czy jesteś pewien, że chcesz usunąć wybraną zgodę dla ",
    kQuestionFields,
    false,
};

Value initMethod(const Value& self, Args args) { return init(kRegister, self, args); }
Value usunMethod(const Value& self, Args) { return usun(kRegister, self); }
Value drukujMethod(const Value& self, Args) { return drukuj(kRegister, self); }

// Runs for every painted row, with that row's record current: a withdrawn
// consent (a withdrawal date stored) gets the withdrawal colour as its
// second colour; the rest keep the defaults.
Value colorBlockMethod(const Value&, Args) {
  if (isEmpty(host::field("DATA_W"))) return {};
  static const Value withdrawal = rgb(240, 173, 78);
  return Value::array({Value(), withdrawal});
}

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

RODO_EXPORT rodo::Class* REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo;
  return module::classFunction(registers::slot,
                               {"RejestrZgodPrzetwarzaniaDanychOsobowych", "Plan", registers::kMethods});
}
