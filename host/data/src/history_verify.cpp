// The check of the history's chain: every entry in its place, its values
// and its link to the entry before as they were written.
#include <charconv>
#include <future>
#include <memory>
#include <optional>
#include <set>

#include "history_codec.h"
#include "history_sql.h"
#include "host_sql.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"

namespace rodo::data::history {
namespace {

// A stored whole number; 0 for anything else (then the hash disagrees).
long long numberOf(std::string_view text) {
  long long n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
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
  // The stored link of the entry before; nothing when it is missing or
  // unreadable.
  std::optional<Digest> previous = Digest{};
  long long expected = 1;
  // Entries without values: whole only when an erasure names them.
  std::vector<long long> emptied;
  std::set<long long> erased;  // named by erasures whose values are intact
  // The last entry that may have been an erasure without saying which
  // entries it erased: missing, its link broken, or an erasure whose own
  // values were changed or removed. Values missing before it may have been
  // its, and are not told as removed outside the program.
  long long unsure = 0;
  auto fail = [&](long long at, std::string message) {
    if (!v.whole) return;  // the first one found
    v.whole = false;
    v.at = at;
    v.message = std::move(message);
  };
  // Checks one entry; false where the walk stops: once something is wrong,
  // it goes on only while an erasure further on may still account for
  // values missing before.
  auto check = [&](const SqlRow& r) -> bool {
    auto cell = [&](std::size_t c) { return r[c] ? std::string_view(*r[c]) : std::string_view(); };
    Row row;
    row.number = numberOf(cell(0));
    if (row.number != expected) {
      fail(expected, "Brakuje wpisu nr " + std::to_string(expected) + " (usunięto go poza programem).");
      if (row.number < expected) return false;
      unsure = row.number - 1;
      previous.reset();
    }
    expected = row.number + 1;
    row.when = numberOf(cell(1));
    row.who = cell(2);
    row.table = cell(3);
    row.recno = numberOf(cell(4));
    row.kind = cell(5);
    row.source = numberOf(cell(6));
    const bool erasure = row.kind == code(Kind::Erase);
    const auto content = fromHex(cell(7));
    const auto link = fromHex(cell(8));
    if (!content || !link) {
      fail(row.number, "Wpis nr " + std::to_string(row.number) + " ma uszkodzony skrót.");
      unsure = row.number;
      previous.reset();
      return v.whole || unsure < v.at;
    }
    const bool intact = r[9] && contentDigest(cell(9), cell(10)) == *content;
    if (r[9] && !intact)
      fail(row.number, "Zmieniono treść wpisu nr " + std::to_string(row.number) + " (poza programem).");
    if (!r[9]) emptied.push_back(row.number);
    if (erasure && intact)
      for (long long n : decodeNumbers(cell(9))) erased.insert(n);
    const bool linked = previous && chainDigest(*previous, row, *content) == *link;
    if (!linked)
      fail(row.number, "Wpis nr " + std::to_string(row.number) +
                           " został zmieniony albo dopisany poza programem (nie zgadza się z łańcuchem skrótów).");
    if (!linked || (erasure && !intact)) unsure = row.number;
    previous = *link;
    if (v.whole) ++v.entries;
    return v.whole || unsure < v.at;
  };
  // Each page is checked on a thread of its own while the next one is read
  // (on PostgreSQL the server works meanwhile); in order, one at a time.
  const std::string page = chainPage();
  std::future<bool> checking;
  long long from = 1;
  for (;;) {
    auto rows = std::make_shared<const std::vector<SqlRow>>(sql.run(page, {from}));
    if (checking.valid() && !checking.get()) break;
    if (rows->empty()) break;
    from = HostSql::number(rows->back()[0]) + 1;
    const bool last = static_cast<long long>(rows->size()) < kChainPageRows;
    checking = std::async(std::launch::async, [&check, rows] {
      for (const SqlRow& r : *rows)
        if (!check(r)) return false;
      return true;
    });
    if (last) break;
  }
  if (checking.valid()) checking.get();
  // Values removed without an erasure of the program: the first of them,
  // if it comes before the first entry found wrong, and no entry after it
  // may have been its erasure.
  for (long long n : emptied) {
    if (!v.whole && n >= v.at) break;
    if (erased.count(n) || n < unsure) continue;
    v.whole = false;
    v.at = n;
    v.message = "Usunięto poza programem treść wpisu nr " + std::to_string(n) + " (bez trwałego usunięcia rekordu).";
    break;
  }
  if (v.whole)
    v.message = v.entries == 0 ? "Historia zmian jest pusta."
                               : "Historia zmian jest kompletna: " + entryCount(v.entries) +
                                     ", żaden nie został zmieniony, dopisany ani usunięty.";
  return v;
}

}  // namespace rodo::data::history
