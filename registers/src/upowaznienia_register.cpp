// RejestrUpowaznienPrzetwarzaniaDanychOsobowych: the register of
// authorizations (table RUP).
#include "register_frame.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/protocol.h"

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

// The text columns here must match RUP's findFields exactly; adding or dropping one on one side
// alone makes disagreement report it.
const Column kColumns[] = {
    {"NAZWISKO", 25, h1}, {"IMIE", 25, h2},       {"DATA", 10, h3},       {"UP_OD", 10, h4},
    {"UP_DO", 10, h5},    {"UZYTKOWNIK", 25, h6}, {"STANOWISKO", 25, h7}, {"ZAKRES", 50, h8},
};
constexpr std::string_view kQuestionFields[] = {"NAZWISKO"sv, "IMIE"sv};

// An empty start or end date is an authorization without that limit.
constexpr DateTerm kValidToday[] = {{"UP_OD", {}, 0, protocol::kPustaPasuje}, {"UP_DO", 0, {}, protocol::kPustaPasuje}};
// The upper bound is yesterday, so an authorization ending today still counts as valid. One with
// no end date never ends and is left out.
constexpr DateTerm kEnded[] = {{"UP_DO", {}, -1, protocol::kPustaOdpada}};
// Both ends count: an end date of today or 30 days ahead matches, 31 days ahead does not.
constexpr DateTerm kEnding[] = {{"UP_DO", 0, 30, protocol::kPustaOdpada}};
// The filters overlap: an authorization that ends today can be under both the second and the
// fourth.
const Filter kFilters[] = {
    {"Wszystkie", {}},
    {"Ważne dziś", kValidToday},
    {"Zakończone", kEnded},
    {"Kończące się w ciągu 30 dni", kEnding},
};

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
    kFilters,
    {},
    {},
};

// Has to stay below kRegister: registerMethods reads its cardTitle at once, and the methods keep a
// reference to it.
const std::vector<module::MethodEntry> kMethods = registerMethods(kRegister);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::registers

// This function is also kRegister's `own`, so parentOf comes back through it for each super send
// and relies on getting the same class.
RODO_EXPORT rodo::Class* REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::registers;
  return registerClass(slot, "RejestrUpowaznienPrzetwarzaniaDanychOsobowych", kRegister, kMethods);
}
