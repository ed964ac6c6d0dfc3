#include "rodo/tables/tables.h"

#include <array>

#include "rodo/runtime/text.h"

namespace rodo::tables {
namespace {

using K = Kind;
using std::string_view_literals::operator""sv;

constexpr Field kRcp[] = {
    {"NAZWA", K::Text, 100},      {"CEL", K::Description, 0},   {"PRZE_OD", K::Date, 0},
    {"PRZE_DO", K::Date, 0},      {"KAT_OSOB", K::Text, 100},   {"KAT_DANYCH", K::Description, 0},
    {"ZRODLO", K::Text, 100},     {"P_USUN", K::Text, 100},     {"WSP_ADM", K::Client, 0},
    {"POD_PRZ", K::Client, 0},    {"KAT_ODB", K::Text, 100},    {"SYSTEM", K::Text, 100},
    {"OPIS_T", K::Description, 0}, {"DPIA", K::Description, 0},
};
constexpr std::string_view kRcpSort[] = {"NAZWA"sv, "PRZE_OD"sv, "PRZE_DO"sv};
constexpr std::string_view kRcpSearch[] = {"NAZWA"sv};

constexpr Field kRup[] = {
    {"NAZWISKO", K::Text, 50},   {"IMIE", K::Text, 50},       {"DATA", K::Date, 0},
    {"UP_OD", K::Date, 0},       {"UP_DO", K::Date, 0},       {"ZAKRES", K::Description, 0},
    {"UZYTKOWNIK", K::Text, 50}, {"STANOWISKO", K::Text, 50}, {"UWAGI", K::Description, 0},
};
constexpr std::string_view kRupSort[] = {"NAZWISKO"sv, "DATA"sv, "UP_OD"sv, "UP_DO"sv};

constexpr Field kRnp[] = {
    {"DATA", K::Date, 0},          {"RODZAJ", K::Text, 50},       {"OB_NAD", K::Logical, 0},
    {"OB_OS", K::Logical, 0},      {"OPIS", K::Description, 0},   {"ZAKRES", K::Description, 0},
    {"SKUTKI", K::Description, 0}, {"AKCJA", K::Description, 0},
};
constexpr std::string_view kRnpSort[] = {"DATA"sv};

constexpr Field kRzp[] = {
    {"DATA", K::Date, 0},          {"NAZWISKO", K::Text, 50},     {"IMIE", K::Text, 50},
    {"ZRODLO", K::Dictionary, 0, "ZRODLO"}, {"ZGODA", K::Dictionary, 0, "ZGODA"},   {"DATA_W", K::Date, 0},
    {"ZRODLO_W", K::Dictionary, 0}, {"POWOD_W", K::Description, 0},
};
constexpr std::string_view kRzpSort[] = {"NAZWISKO"sv, "DATA"sv, "DATA_W"sv};
constexpr std::string_view kRzpSearch[] = {"ZRODLO"sv, "ZGODA"sv};

constexpr Field kZgoda[] = {{"ZGODA", K::Text, 25}, {"TRESC", K::Description, 0}};
constexpr std::string_view kZgodaSort[] = {"ZGODA"sv};
constexpr std::string_view kZgodaSearch[] = {"ZGODA"sv};

constexpr Field kZrodlo[] = {{"ZRODLO", K::Text, 50}};
constexpr std::string_view kZrodloSort[] = {"ZRODLO"sv};
constexpr std::string_view kZrodloSearch[] = {"ZRODLO"sv};

const std::array<Table, 6> kTables = {{
    {"RCP", kRcp, kRcpSort, kRcpSearch},
    {"RUP", kRup, kRupSort, {}},
    {"RNP", kRnp, kRnpSort, {}},
    {"RZP", kRzp, kRzpSort, kRzpSearch},
    {"ZGODA", kZgoda, kZgodaSort, kZgodaSearch, "Rodzaj zgody"},
    {"ZRODLO", kZrodlo, kZrodloSort, kZrodloSearch, "Źródło danych"},
}};

}  // namespace

std::span<const Table> all() { return kTables; }

const Table* find(std::string_view name) {
  for (const Table& t : kTables)
    if (sameName(t.name, name)) return &t;
  return nullptr;
}

const Field* findField(const Table& table, std::string_view name) {
  for (const Field& f : table.fields)
    if (sameName(f.name, name)) return &f;
  return nullptr;
}

}  // namespace rodo::tables
