// The check of the history's chain: every entry in its place, its values
// and its link to the entry before as they were written.
#include <charconv>
#include <set>

#include "history_codec.h"
#include "history_sql.h"
#include "host_sql.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace rodo::data::history {
namespace {

// A stored whole number; 0 for anything else (then the hash disagrees).
long long numberOf(const std::optional<std::string_view>& text) {
  long long n = 0;
  if (text) std::from_chars(text->data(), text->data() + text->size(), n);
  return n;
}

std::string entryCount(long long n) {
  const long long tens = n % 100, ones = n % 10;
  const char* word = n == 1 ? "wpis" : (ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14)) ? "wpisy" : "wpisów";
  return std::to_string(n) + " " + word;
}

}  // namespace

Verification verify(Database& db) {
  HostSql sql(db);
  Verification v;
  Digest previous{};
  long long expected = 1;
  // Entries without values: whole only when a later erasure names them.
  std::vector<long long> emptied;
  std::set<long long> erased;
  auto fail = [&](long long at, std::string message) {
    v.whole = false;
    v.at = at;
    v.message = std::move(message);
  };
  const std::string page = chainPage();
  for (bool more = true; more && v.whole;) {
    long long rows = 0;
    bool stop = false;
    sql.each(page, {expected}, [&](const SqlRowView& r) {
      ++rows;
      if (stop) return;
      Row row;
      row.number = numberOf(r[0]);
      if (row.number != expected) {
        fail(expected, "Brakuje wpisu nr " + std::to_string(expected) + " (usunięto go poza programem).");
        stop = true;
        return;
      }
      row.when = numberOf(r[1]);
      row.who = r[2].value_or("");
      row.table = r[3].value_or("");
      row.recno = numberOf(r[4]);
      row.kind = r[5].value_or("");
      row.source = numberOf(r[6]);
      const auto content = fromHex(r[7].value_or(""));
      const auto link = fromHex(r[8].value_or(""));
      if (!content || !link) {
        fail(row.number, "Wpis nr " + std::to_string(row.number) + " ma uszkodzony skrót.");
        stop = true;
        return;
      }
      if (r[9]) {
        if (contentDigest(*r[9], r[10].value_or("")) != *content) {
          fail(row.number, "Zmieniono treść wpisu nr " + std::to_string(row.number) + " (poza programem).");
          stop = true;
          return;
        }
        if (row.kind == code(Kind::Erase))
          for (long long n : decodeNumbers(*r[9])) erased.insert(n);
      } else {
        emptied.push_back(row.number);
      }
      if (chainDigest(previous, row, *content) != *link) {
        fail(row.number, "Wpis nr " + std::to_string(row.number) +
                             " został zmieniony albo dopisany poza programem (nie zgadza się z łańcuchem skrótów).");
        stop = true;
        return;
      }
      previous = *link;
      ++v.entries;
      ++expected;
    });
    more = rows == kChainPageRows && !stop;
  }
  // Values removed without an erasure of the program: the first of them,
  // if it comes before what the walk stopped at.
  for (long long n : emptied) {
    if (erased.count(n) || (!v.whole && n >= v.at)) continue;
    fail(n, "Usunięto poza programem treść wpisu nr " + std::to_string(n) + " (bez trwałego usunięcia rekordu).");
    break;
  }
  if (v.whole)
    v.message = v.entries == 0 ? "Historia zmian jest pusta."
                               : "Historia zmian jest kompletna: " + entryCount(v.entries) +
                                     ", żaden nie został zmieniony, dopisany ani usunięty.";
  return v;
}

}  // namespace rodo::data::history
