/*
 * Describes the registers and dictionaries as constant data built at compile time. For each table
 * one array gives the fields, with a name, a kind and a number that is non-zero only for Text, and
 * short lists name the fields used to sort, search and find. kTables joins them into rows, and the
 * assertions stop the build when a slot or a find list does not fit. Callers take the rows from
 * all(), or get one by name from find() and pass it to findField(). lockKey() folds a slot and a
 * record number into one number.
 */
#include "rodo/tables/tables.h"

#include <array>
#include <limits>

#include "rodo/runtime/text.h"

namespace rodo::tables {
namespace {

using K = Kind;
using std::string_view_literals::operator""sv;

constexpr Field kRcp[] = {
    {"NAZWA", K::Text, 100},
    {"CEL", K::Description, 0},
    {"PRZE_OD", K::Date, 0},
    {"PRZE_DO", K::Date, 0},
    {"KAT_OSOB", K::Text, 100},
    {"KAT_DANYCH", K::Description, 0},
    {"ZRODLO", K::Text, 100},
    {"P_USUN", K::Text, 100},
    {"WSP_ADM", K::Client, 0},
    {"POD_PRZ", K::Client, 0},
    {"KAT_ODB", K::Text, 100},
    {"SYSTEM", K::Text, 100},
    {"OPIS_T", K::Description, 0},
    {"DPIA", K::Description, 0},
    // The legal basis (the bases chosen, joined) and its remark; a transfer
    // to a third country or an international organisation: to whom and
    // where, and its safeguards.
    {"PODSTAWA", K::Description, 0},
    {"PODST_UW", K::Description, 0},
    {"PRZEKAZ", K::Text, 200},
    {"PRZ_ZABEZ", K::Description, 0},
};
// The assertions below check only the find lists against the fields. A name in a sort or search
// list has to be matched to kRcp by hand, here and for the other tables.
constexpr std::string_view kRcpSort[] = {"NAZWA"sv, "PRZE_OD"sv, "PRZE_DO"sv};
constexpr std::string_view kRcpSearch[] = {"NAZWA"sv};
// These are the 18 fields of kRcp without its two dates. The list is not derived, so a field added
// above is not found until it is named here too.
constexpr std::string_view kRcpFind[] = {
    "NAZWA"sv,   "CEL"sv,    "KAT_OSOB"sv, "KAT_DANYCH"sv, "ZRODLO"sv,   "P_USUN"sv,   "WSP_ADM"sv, "POD_PRZ"sv,
    "KAT_ODB"sv, "SYSTEM"sv, "OPIS_T"sv,   "DPIA"sv,       "PODSTAWA"sv, "PODST_UW"sv, "PRZEKAZ"sv, "PRZ_ZABEZ"sv};

constexpr Field kRup[] = {
    {"NAZWISKO", K::Text, 50},   {"IMIE", K::Text, 50},       {"DATA", K::Date, 0},
    {"UP_OD", K::Date, 0},       {"UP_DO", K::Date, 0},       {"ZAKRES", K::Description, 0},
    {"UZYTKOWNIK", K::Text, 50}, {"STANOWISKO", K::Text, 50}, {"UWAGI", K::Description, 0},
};
constexpr std::string_view kRupSort[] = {"NAZWISKO"sv, "DATA"sv, "UP_OD"sv, "UP_DO"sv};
constexpr std::string_view kRupFind[] = {"NAZWISKO"sv, "IMIE"sv, "UZYTKOWNIK"sv, "STANOWISKO"sv, "ZAKRES"sv};

constexpr Field kRnp[] = {
    {"DATA", K::Date, 0},          {"RODZAJ", K::Text, 50},      {"OB_NAD", K::Logical, 0},
    {"OB_OS", K::Logical, 0},      {"OPIS", K::Description, 0},  {"ZAKRES", K::Description, 0},
    {"SKUTKI", K::Description, 0}, {"AKCJA", K::Description, 0},
};
constexpr std::string_view kRnpSort[] = {"DATA"sv};
constexpr std::string_view kRnpFind[] = {"RODZAJ"sv};

// The fourth value of ZRODLO and ZGODA is the name of a table in kTables. ZRODLO_W is of the same
// kind but names no table.
constexpr Field kRzp[] = {
    {"DATA", K::Date, 0},
    {"NAZWISKO", K::Text, 50},
    {"IMIE", K::Text, 50},
    {"ZRODLO", K::Dictionary, 0, "ZRODLO"},
    {"ZGODA", K::Dictionary, 0, "ZGODA"},
    {"DATA_W", K::Date, 0},
    {"ZRODLO_W", K::Dictionary, 0},
    {"POWOD_W", K::Description, 0},
};
constexpr std::string_view kRzpSort[] = {"NAZWISKO"sv, "DATA"sv, "DATA_W"sv};
constexpr std::string_view kRzpSearch[] = {"ZRODLO"sv, "ZGODA"sv};
constexpr std::string_view kRzpFind[] = {"NAZWISKO"sv, "IMIE"sv, "ZRODLO"sv, "ZGODA"sv, "ZRODLO_W"sv};

constexpr Field kZgoda[] = {{"ZGODA", K::Text, 25}, {"TRESC", K::Description, 0}};
constexpr std::string_view kZgodaSort[] = {"ZGODA"sv};
constexpr std::string_view kZgodaSearch[] = {"ZGODA"sv};

constexpr Field kZrodlo[] = {{"ZRODLO", K::Text, 50}};
constexpr std::string_view kZrodloSort[] = {"ZRODLO"sv};
// Used twice in kTables, as the search list and as the find list of this table, so a change here
// alters both.
constexpr std::string_view kZrodloSearch[] = {"ZRODLO"sv};

// The categories of processing done as a processor, one record per category
// and controller (a client of the office).
constexpr Field kRkp[] = {
    {"ADMIN", K::Client, 0},          {"UM_OD", K::Date, 0},          {"UM_DO", K::Date, 0},
    {"KATEGORIE", K::Description, 0}, {"PODPROC", K::Description, 0}, {"PRZEKAZ", K::Description, 0},
    {"OPIS_T", K::Description, 0},    {"UWAGI", K::Description, 0},
};
constexpr std::string_view kRkpSort[] = {"ADMIN"sv, "UM_OD"sv, "UM_DO"sv};
constexpr std::string_view kRkpFind[] = {"ADMIN"sv, "KATEGORIE"sv, "PODPROC"sv, "PRZEKAZ"sv, "OPIS_T"sv, "UWAGI"sv};

// The requests of persons whose data are processed: TERMIN is the due date
// the form computes from DATA and the extension PRZEDL.
constexpr Field kRzo[] = {
    {"DATA", K::Date, 0},
    {"OSOBA", K::Text, 100},
    {"RODZAJ", K::Text, 100},
    {"SPOSOB", K::Text, 50},
    {"TERMIN", K::Date, 0},
    {"PRZEDL", K::Date, 0},
    {"POWOD_PRZ", K::Description, 0},
    {"DATA_ODP", K::Date, 0},
    {"ROZSTRZ", K::Description, 0},
    {"UWAGI", K::Description, 0},
};
constexpr std::string_view kRzoSort[] = {"TERMIN"sv, "DATA"sv, "OSOBA"sv, "DATA_ODP"sv};
constexpr std::string_view kRzoFind[] = {"OSOBA"sv, "RODZAJ"sv, "SPOSOB"sv, "POWOD_PRZ"sv, "ROZSTRZ"sv, "UWAGI"sv};

constexpr Field kKlienci[] = {{"NAZWA", K::Text, 100}};
constexpr std::string_view kKlienciKeys[] = {"NAZWA"sv};

// The slots are written out: they are the lock keys' part, not a place in a
// list. A new table takes the next slot and goes at the end.
constexpr std::array<Table, 9> kTables = {{
    {0, "RCP", kRcp, kRcpSort, kRcpSearch, kRcpFind},
    {1, "RUP", kRup, kRupSort, {}, kRupFind},
    {2, "RNP", kRnp, kRnpSort, {}, kRnpFind},
    {3, "RZP", kRzp, kRzpSort, kRzpSearch, kRzpFind},
    {4, "ZGODA", kZgoda, kZgodaSort, kZgodaSearch, kZgodaSearch, "Rodzaj zgody"},
    {5, "ZRODLO", kZrodlo, kZrodloSort, kZrodloSearch, kZrodloSearch, "Źródło danych"},
    {6, kClientTable, kKlienci, kKlienciKeys, kKlienciKeys, kKlienciKeys},
    {7, "RKP", kRkp, kRkpSort, {}, kRkpFind},
    {8, "RZO", kRzo, kRzoSort, {}, kRzoFind},
}};

// Slot and index must agree: a table with slot 3 placed at index 4 makes this false and the build
// stops.
constexpr bool inSlotOrder() {
  for (std::size_t i = 0; i < kTables.size(); ++i)
    if (kTables[i].slot != static_cast<int>(i)) return false;
  // The highest slot is the table count less one, so this bound keeps each slot below kSlots, the
  // range lockKey() accepts.
  return kTables.size() <= static_cast<std::size_t>(kSlots);
}
static_assert(inSlotOrder(), "each table at its own slot, in slot order, at most kSlots of them");

// A searched field is a text of its table (not a date or a logical).
constexpr bool findFieldsAreTexts() {
  for (const Table& t : kTables)
    for (std::string_view name : t.findFields) {
      // Starts false for each name, so a name that matches no field fails just as a date or a
      // logical does. Client, Dictionary and Description count as text.
      bool text = false;
      for (const Field& f : t.fields)
        if (f.name == name) text = f.kind != Kind::Date && f.kind != Kind::Logical;
      if (!text) return false;
    }
  return true;
}
static_assert(findFieldsAreTexts(), "every searched field a text field of its table");

}  // namespace

// The rows live for the whole run, so the span and pointers to its elements stay valid.
std::span<const Table> all() { return kTables; }

// An unknown name gives null, which the caller has to check. Names are compared with sameName(),
// not with == as in the compile-time check.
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

std::optional<long long> lockKey(int slot, long long recno) {
  // The upper bound keeps the result from overflowing: recno * kSlots is at most max - kSlots, and
  // slot adds less than kSlots.
  if (slot < 0 || slot >= kSlots || recno <= 0 || recno > (std::numeric_limits<long long>::max() - kSlots) / kSlots)
    return std::nullopt;
  // Since slot is below kSlots, no two pairs share a key: slot 3 of record 2 gives 2 * kSlots + 3,
  // and the next record's keys start at 3 * kSlots.
  return recno * kSlots + slot;
}

}  // namespace rodo::tables
