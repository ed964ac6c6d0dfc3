/*
 * Keeps the field lists of the first searches as fixed data and builds the CREATE INDEX statements
 * for a table's sort fields. The caller passes in the key expression, so one builder serves either
 * engine; the SQL is returned as text, not run.
 */
#include "registers_schema.h"
#include "rodo/tables/tables.h"

namespace rodo::data {
namespace {

// Written out as they were when the search was first made (SQLite step 3,
// PostgreSQL step 4); those steps never change.
using namespace std::string_view_literals;
constexpr std::string_view kFirstRcp[] = {"NAZWA"sv,   "CEL"sv,    "KAT_OSOB"sv, "KAT_DANYCH"sv,
                                          "ZRODLO"sv,  "P_USUN"sv, "WSP_ADM"sv,  "POD_PRZ"sv,
                                          "KAT_ODB"sv, "SYSTEM"sv, "OPIS_T"sv,   "DPIA"sv};
constexpr std::string_view kFirstRup[] = {"NAZWISKO"sv, "IMIE"sv, "UZYTKOWNIK"sv, "STANOWISKO"sv, "ZAKRES"sv};
constexpr std::string_view kFirstRnp[] = {"RODZAJ"sv};
constexpr std::string_view kFirstRzp[] = {"NAZWISKO"sv, "IMIE"sv, "ZRODLO"sv, "ZGODA"sv, "ZRODLO_W"sv};
constexpr std::string_view kFirstZgoda[] = {"ZGODA"sv};
constexpr std::string_view kFirstZrodlo[] = {"ZRODLO"sv};
constexpr std::string_view kFirstKlienci[] = {"NAZWA"sv};
// The spans point into the static arrays above, so what firstSearches returns stays valid after
// the call.
const SearchedFields kFirst[] = {
    {"RCP", kFirstRcp},     {"RUP", kFirstRup},       {"RNP", kFirstRnp},         {"RZP", kFirstRzp},
    {"ZGODA", kFirstZgoda}, {"ZRODLO", kFirstZrodlo}, {"KLIENCI", kFirstKlienci},
};

}  // namespace

std::span<const SearchedFields> firstSearches() { return kFirst; }

std::string sortIndexSql(std::string_view table, std::string (*expression)(const tables::Table&, int)) {
  const tables::Table& t = *tables::find(table);
  const std::string name(table);
  std::string sql;
  // Orders count from 1, as order 0 is the record number itself. Two sort fields in RCP give
  // RCP_ORDER1 and RCP_ORDER2, each ending in RECNO so that equal keys keep a definite order.
  for (std::size_t i = 1; i <= t.sortFields.size(); ++i)
    sql += "CREATE INDEX " + name + "_ORDER" + std::to_string(i) + " ON " + name + " (" +
           expression(t, static_cast<int>(i)) + ", RECNO);\n";
  return sql;
}

}  // namespace rodo::data
