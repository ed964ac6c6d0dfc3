// RejestrKategoriiCzynnosciPrzetwarzania: the register of the categories of
// processing the office carries out as a processor, for each controller (a
// client of the office; table RKP).
#include "register_frame.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/protocol.h"

namespace rodo::registers {
namespace {

using namespace std::string_view_literals;

// One array per column, with a separate string for each piece of the heading; h8 is the only one
// with a single piece.
constexpr std::string_view h1[] = {"Administrator"sv, "(klient)"sv};
constexpr std::string_view h2[] = {"Data"sv, "umowy"sv};
constexpr std::string_view h3[] = {"Umowa"sv, "obowiązuje do"sv};
constexpr std::string_view h4[] = {"Kategorie"sv, "przetwarzania"sv};
constexpr std::string_view h5[] = {"Podmioty"sv, "podprzetwarzające"sv};
constexpr std::string_view h6[] = {"Przekazanie do państwa"sv, "trzeciego i zabezpieczenia"sv};
constexpr std::string_view h7[] = {"Ogólny opis"sv, "środków bezpieczeństwa"sv};
constexpr std::string_view h8[] = {"Uwagi"sv};

// The order of rows matches the numbers of the headings, for instance UM_DO, third, with h3. Keep
// both in step when adding a column.
const Column kColumns[] = {
    {"ADMIN", 25, h1},   {"UM_OD", 10, h2},   {"UM_DO", 10, h3},  {"KATEGORIE", 30, h4},
    {"PODPROC", 20, h5}, {"PRZEKAZ", 20, h6}, {"OPIS_T", 20, h7}, {"UWAGI", 20, h8},
};
constexpr std::string_view kQuestionFields[] = {"ADMIN"sv};

// A contract without an end is in force.
constexpr DateTerm kInForce[] = {{"UM_DO", 0, {}, protocol::kPustaPasuje}};
// The edge between the two contract filters: -1 is the last value that counts as ended, 0 the
// first in force. A contract with no UM_DO is left out here, so it is not listed as both.
constexpr DateTerm kEnded[] = {{"UM_DO", {}, -1, protocol::kPustaOdpada}};
// "Wszystkie" carries no date terms, so it sets no condition on UM_DO.
const Filter kFilters[] = {
    {"Wszystkie", {}},
    {"Umowy w mocy", kInForce},
    {"Umowy zakończone", kEnded},
};

// The entries go by position, not by name. The delete question closes with the word for the
// controller and a space, which is why kQuestionFields holds ADMIN.
const RegisterSpec kRegister = {
    REJESTRKATEGORIICZYNNOSCIPRZETWARZANIA,
    EDYCJAKATEGORIICZYNNOSCIPRZETWARZANIA,
    "Rejestr kategorii czynności przetwarzania",
    279,
    "RKP",
    3,
    kColumns,
    "Nowa kategoria czynności przetwarzania",
    "Klonowanie kategorii czynności przetwarzania",
    "Edycja kategorii czynności przetwarzania",
    "Czy jesteś pewien, że chcesz usunąć kategorię przetwarzania dla administratora ",
    kQuestionFields,
    true,
    kFilters,
    {},
    {},
};

// Built from kRegister during start-up, hence defined after it.
const std::vector<module::MethodEntry> kMethods = registerMethods(kRegister);

// Has to outlast single calls, since it holds the class once created.
module::ClassSlot slot;

}  // namespace
}  // namespace rodo::registers

RODO_EXPORT rodo::Class* REJESTRKATEGORIICZYNNOSCIPRZETWARZANIA() {
  using namespace rodo::registers;
  return registerClass(slot, "RejestrKategoriiCzynnosciPrzetwarzania", kRegister, kMethods);
}
