// Queries of the history shared by its reading, restore and erasure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rodo::data {

class HostSql;

namespace history {

// The columns of an entry with its values (NULL when erased), for a WHERE
// on h (rodo_historia) and t (rodo_historia_tresc):
// NR, KIEDY, KTO, TABELA, REKORD, RODZAJ, ZRODLO, ZMIANY, BRZMIENIE.
inline constexpr std::string_view kEntryColumns =
    "SELECT h.NR, h.KIEDY, h.KTO, h.TABELA, h.REKORD, h.RODZAJ, h.ZRODLO, t.ZMIANY, t.BRZMIENIE "
    "FROM rodo_historia h LEFT JOIN rodo_historia_tresc t ON t.NR = h.NR ";

// A page of the chain in its order from entry ?1 on, with what the check
// hashes: NR, KIEDY, KTO, TABELA, REKORD, RODZAJ, ZRODLO, SKROT_TRESCI, SKROT,
// ZMIANY, BRZMIENIE (the last two NULL when erased). The bound on t lets each
// page start its walk of the values at its first entry on both engines.
inline constexpr long long kChainPageRows = 20000;
inline std::string chainPage() {
  return "SELECT h.NR, h.KIEDY, h.KTO, h.TABELA, h.REKORD, h.RODZAJ, h.ZRODLO, h.SKROT_TRESCI, h.SKROT, t.ZMIANY, "
         "t.BRZMIENIE FROM rodo_historia h LEFT JOIN rodo_historia_tresc t ON t.NR = h.NR AND t.NR >= ?1 "
         "WHERE h.NR >= ?1 ORDER BY h.NR LIMIT " +
         std::to_string(kChainPageRows);
}

// The record and the deleted ones it was restored from, newest first.
std::vector<long long> recordLine(HostSql& sql, std::string_view table, long long recno);

}  // namespace history
}  // namespace rodo::data
