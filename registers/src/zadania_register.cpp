// RejestrZadanOsobKtorychDaneDotycza: the register of the requests of
// persons whose data are processed (table RZO), with the days left to each
// due date.
#include <optional>

#include "register_frame.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/host.h"
#include "rodo/runtime/protocol.h"

namespace rodo::registers {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view h1[] = {"Data"sv, "otrzymania"sv};
constexpr std::string_view h2[] = {"Osoba, której"sv, "dane dotyczą"sv};
constexpr std::string_view h3[] = {"Rodzaj"sv, "żądania"sv};
constexpr std::string_view h4[] = {"Sposób"sv, "otrzymania"sv};
constexpr std::string_view h5[] = {"Termin"sv, "odpowiedzi"sv};
constexpr std::string_view h6[] = {"Pozostało"sv, "do terminu"sv};
constexpr std::string_view h7[] = {"Termin"sv, "przedłużony do"sv};
constexpr std::string_view h8[] = {"Powód"sv, "przedłużenia"sv};
constexpr std::string_view h9[] = {"Data"sv, "odpowiedzi"sv};
constexpr std::string_view h10[] = {"Rozstrzygnięcie"sv, "i podjęte działania"sv};
constexpr std::string_view h11[] = {"Uwagi"sv};

const Column kColumns[] = {
    {"DATA", 10, h1},   {"OSOBA", 25, h2},     {"RODZAJ", 20, h3},   {"SPOSOB", 15, h4},   {"TERMIN", 10, h5},
    {"PRZEDL", 10, h7}, {"POWOD_PRZ", 20, h8}, {"DATA_ODP", 10, h9}, {"ROZSTRZ", 25, h10}, {"UWAGI", 20, h11},
};

// Days from today to the current request's due date while it has no
// answer (negative: past it); nothing for an answered one or no due date.
std::optional<int> daysToDue() {
  if (!isEmpty(host::field("DATA_ODP"))) return std::nullopt;
  const Value due = host::field("TERMIN");
  if (!due.isDate() || due.asDate().isEmpty()) return std::nullopt;
  return due.asDate().days() - today().days();
}

// What is left of the time to answer: days to the due date, or how far past
// it, while there is no answer.
std::string daysLeft() {
  if (!isEmpty(host::field("DATA_ODP"))) return "udzielono odpowiedzi";
  const std::optional<int> left = daysToDue();
  if (!left) return {};
  const int days = *left;
  const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " dzień" : " dni"); };
  if (days > 0) return count(days);
  if (days == 0) return "termin dziś";
  return "po terminie " + count(-days);
}
const ComputedColumn kComputed[] = {{daysLeft, 5, 14, h6}};

constexpr std::string_view kQuestionFields[] = {"OSOBA"sv};

// Open: no answer yet, whatever the due date.
constexpr DateTerm kOpen[] = {{"DATA_ODP", {}, {}, protocol::kTylkoPusta}};
constexpr DateTerm kOverdue[] = {{"DATA_ODP", {}, {}, protocol::kTylkoPusta},
                                 {"TERMIN", {}, -1, protocol::kPustaOdpada}};
constexpr DateTerm kAnswered[] = {{"DATA_ODP", {}, {}, protocol::kPustaOdpada}};
const Filter kFilters[] = {
    {"Wszystkie", {}},
    {"Otwarte", kOpen},
    {"Po terminie", kOverdue},
    {"Załatwione", kAnswered},
};

const RegisterSpec kRegister = {
    REJESTRZADANOSOBKTORYCHDANEDOTYCZA,
    EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA,
    "Rejestr żądań osób, których dane dotyczą",
    278,
    "RZO",
    3,
    kColumns,
    "Nowe żądanie osoby, której dane dotyczą",
    "Klonowanie żądania osoby, której dane dotyczą",
    "Edycja żądania osoby, której dane dotyczą",
    "Czy jesteś pewien, że chcesz usunąć żądanie osoby ",
    kQuestionFields,
    true,
    kFilters,
    {},
    {},
    kComputed,
    "Karta żądania osoby, której dane dotyczą",
};

// Runs for every painted row, with that row's record current: a request past
// its due date without an answer gets the overdue colour as its second
// colour; the rest keep the defaults.
Value colorBlockMethod(const Value&, Args) {
  const std::optional<int> left = daysToDue();
  if (!left || *left >= 0) return {};
  static const Value overdue = rgb(240, 128, 118);
  return Value::array({Value(), overdue});
}

const std::vector<module::MethodEntry> kMethods = registerMethods(kRegister, colorBlockMethod);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::registers

RODO_EXPORT rodo::Class* REJESTRZADANOSOBKTORYCHDANEDOTYCZA() {
  using namespace rodo::registers;
  return registerClass(slot, "RejestrZadanOsobKtorychDaneDotycza", kRegister, kMethods);
}
