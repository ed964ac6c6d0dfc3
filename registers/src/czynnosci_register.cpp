// RejestrCzynnosciPrzetwarzaniaDanychOsobowych: the register of processing
// activities (table RCP).
#include "register_frame.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/protocol.h"

namespace rodo::registers {
namespace {

using namespace std::string_view_literals;

// Column headings, one array per column and one string per piece of the heading: h9 has a single
// piece, h13 has three. They are named constants with static storage, so a row of kColumns that
// refers to one stays valid as long as the program runs.
constexpr std::string_view h1[] = {"Nazwa czynności"sv, "przetwarzania"sv};
constexpr std::string_view h2[] = {"Cel"sv, "przetwarzania"sv};
constexpr std::string_view h3[] = {"Data rozpoczęcia"sv, "przetwarzania danych"sv};
constexpr std::string_view h4[] = {"Data zakończenia"sv, "przetwarzania danych"sv};
constexpr std::string_view h5[] = {"Kategorie osób,"sv, "których dane są przetwarzane"sv};
constexpr std::string_view h6[] = {"Kategorie"sv, "danych"sv};
constexpr std::string_view h7[] = {"Źródło"sv, "danych"sv};
constexpr std::string_view h8[] = {"Planowany termin"sv, "usunięcia danych"sv};
constexpr std::string_view h9[] = {"Współadministrator"sv};
constexpr std::string_view h10[] = {"Podmiot przetwarzający"sv};
constexpr std::string_view h11[] = {"Kategorie odbiorców"sv, "(innych niż podmiot przetwarzający)"sv};
constexpr std::string_view h12[] = {"Nazwa systemu"sv, "przetwarzania danych"sv};
constexpr std::string_view h13[] = {"Ogólny opis"sv, "techniczny i organizacyjny"sv, "środków bezpieczeństwa"sv};
constexpr std::string_view h14[] = {"Ocena skutków"sv, "dla ochrony danych"sv};
constexpr std::string_view h15[] = {"Podstawa"sv, "prawna"sv};
constexpr std::string_view h16[] = {"Uwagi do"sv, "podstawy prawnej"sv};
constexpr std::string_view h17[] = {"Przekazanie do państwa"sv, "trzeciego (komu, dokąd)"sv};
constexpr std::string_view h18[] = {"Zabezpieczenia"sv, "przekazania"sv};

// Each row ties a field of RCP to its heading, and the h arrays are numbered in row order: ZRODLO
// is the seventh row and takes h7. A new column in the middle means renumbering or breaking that
// order; a wrong pairing still compiles and merely shows the wrong heading.
const Column kColumns[] = {
    {"NAZWA", 25, h1},      {"CEL", 25, h2},      {"PRZE_OD", 10, h3},    {"PRZE_DO", 10, h4}, {"KAT_OSOB", 25, h5},
    {"KAT_DANYCH", 25, h6}, {"ZRODLO", 25, h7},   {"P_USUN", 25, h8},     {"WSP_ADM", 25, h9}, {"POD_PRZ", 25, h10},
    {"KAT_ODB", 25, h11},   {"SYSTEM", 20, h12},  {"OPIS_T", 20, h13},    {"DPIA", 20, h14},   {"PODSTAWA", 25, h15},
    {"PODST_UW", 20, h16},  {"PRZEKAZ", 25, h17}, {"PRZ_ZABEZ", 20, h18},
};
// The delete question in kRegister ends with a space, leaving room for the value of this field.
constexpr std::string_view kQuestionFields[] = {"NAZWA"sv};

// An activity without an end date is still in progress.
constexpr DateTerm kInProgress[] = {{"PRZE_DO", 0, {}, protocol::kPustaPasuje}};
// Complements kInProgress: the bound of -1 stops one step before the 0 where that one begins, so a
// filled PRZE_DO fits one of the two and not both. An empty PRZE_DO is turned away here and
// accepted there.
constexpr DateTerm kEnded[] = {{"PRZE_DO", {}, -1, protocol::kPustaOdpada}};
const Filter kFilters[] = {
    {"Wszystkie", {}},
    {"W toku", kInProgress},
    {"Zakończone", kEnded},
};

// Filled by position, so neighbouring texts of the same type can be swapped without a compile
// error; the three titles run new, clone, edit. The first two entries name the class functions of
// the register and its edit form without calling them.
const RegisterSpec kRegister = {
    REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH,
    EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH,
    "Rejestr czynności przetwarzania danych osobowych",
    274,
    "RCP",
    3,
    kColumns,
    "Nowa czynność przetwarzania danych osobowych",
    "Klonowanie czynności przetwarzania danych osobowych",
    "Edycja czynności przetwarzania danych osobowych",
    "Czy jesteś pewien, że chcesz usunąć wybraną czynność ",
    kQuestionFields,
    true,
    kFilters,
    {},
    {},
};

// Must stay below kRegister: objects in one source file are initialised in the order of their
// definitions, and this one is built from it.
const std::vector<module::MethodEntry> kMethods = registerMethods(kRegister);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::registers

// Stands outside the namespace, as class_functions.h declares it; that declaration lets kRegister
// name the function before this definition.
RODO_EXPORT rodo::Class* REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::registers;
  return registerClass(slot, "RejestrCzynnosciPrzetwarzaniaDanychOsobowych", kRegister, kMethods);
}
