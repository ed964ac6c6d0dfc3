// RejestrNaruszenPrzetwarzaniaDanychOsobowych: the register of breaches
// (table RNP), the only one with logical columns.
#include "register_frame.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/protocol.h"

namespace rodo::registers {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view h1[] = {"Data"sv, "naruszenia"sv};
constexpr std::string_view h2[] = {"Rodzaj"sv, "naruszenia"sv};
constexpr std::string_view h3[] = {"Obowiązek zgłoszenia"sv, "organowi nadzorczemu"sv};
constexpr std::string_view h4[] = {"Obowiązek zawiadomienia osoby,"sv, "której dane dotyczą"sv};

const Column kColumns[] = {
    {"DATA", 10, h1},
    {"RODZAJ", 25, h2},
    {"OB_NAD", 25, h3},
    {"OB_OS", 25, h4},
};
// The clock of the 72 hours and the handling of a breach are the host's:
// kept in its own table, beside the breach's record.
constexpr std::string_view h5[] = {"Zgłoszenie"sv, "(termin 72 godz.)"sv};
const HostColumn kHostColumns[] = {{protocol::kZegarNaruszenia, 25, h5}};
const module::HostButton kHostButtons[] = {{"Obsługa", 8, protocol::kObslugaNaruszenia, keys::kF6}};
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
    {},
    kHostColumns,
    kHostButtons,
};

const std::vector<module::MethodEntry> kMethods = registerMethods(kRegister);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::registers

RODO_EXPORT rodo::Class* REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::registers;
  return registerClass(slot, "RejestrNaruszenPrzetwarzaniaDanychOsobowych", kRegister, kMethods);
}
