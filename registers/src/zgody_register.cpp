// RejestrZgodPrzetwarzaniaDanychOsobowych: the register of consents (table
// RZP); withdrawn consents stand out by colour.
#include "register_frame.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/host.h"
#include "rodo/runtime/protocol.h"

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
    {"DATA", 10, h1},  {"NAZWISKO", 25, h2}, {"IMIE", 25, h3},     {"ZRODLO", 25, h4},
    {"ZGODA", 25, h5}, {"DATA_W", 10, h6},   {"ZRODLO_W", 25, h7},
};
constexpr std::string_view kQuestionFields[] = {"NAZWISKO"sv, "IMIE"sv};

// A consent stands while no withdrawal date is stored.
constexpr DateTerm kStanding[] = {{"DATA_W", {}, {}, protocol::kTylkoPusta}};
constexpr DateTerm kWithdrawn[] = {{"DATA_W", {}, {}, protocol::kPustaOdpada}};
const Filter kFilters[] = {
    {"Wszystkie", {}},
    {"Aktualne", kStanding},
    {"Wycofane", kWithdrawn},
};

const module::HostButton kHostButtons[] = {module::kConsentConfirmation};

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
    kFilters,
    {},
    kHostButtons,
};

// Runs for every painted row, with that row's record current: a withdrawn
// consent (a withdrawal date stored) gets the withdrawal colour as its
// second colour; the rest keep the defaults.
Value colorBlockMethod(const Value&, Args) {
  if (isEmpty(host::field("DATA_W"))) return {};
  static const Value withdrawal = rgb(240, 173, 78);
  return Value::array({Value(), withdrawal});
}

const std::vector<module::MethodEntry> kMethods = registerMethods(kRegister, colorBlockMethod);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::registers

RODO_EXPORT rodo::Class* REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::registers;
  return registerClass(slot, "RejestrZgodPrzetwarzaniaDanychOsobowych", kRegister, kMethods);
}
