/*
 * Builds the texts the workers store and reads a kind's rename count back from its name, so that
 * writing and checking share one form. For the same record, renamesOf undoes kindName.
 */
#include "probe_records.h"

#include <charconv>

namespace rodo::probes {

std::string sharedCounter(int n) { return "Wspólny " + std::to_string(n); }
std::string ownCounter(int id) { return "Własny " + std::to_string(id); }
bool isSharedCounter(std::string_view name) { return name.rfind("Wspólny ", 0) == 0; }

std::string kindName(long long record, long long renames) {
  return "R" + std::to_string(record) + "-" + std::to_string(renames);
}

std::optional<long long> renamesOf(std::string_view name, long long record) {
  const std::string prefix = "R" + std::to_string(record) + "-";
  // The hyphen belongs to the prefix, so record 1 does not accept "R12-0".
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view rest = name.substr(prefix.size());
  long long n = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  // The number must fill the rest: "R3-" and "R3-7x" are both refused.
  if (ec != std::errc() || end != rest.data() + rest.size() || n < 0) return std::nullopt;
  return n;
}

std::string surname(const std::string& tag) { return "Nazwisko " + tag; }
std::string firstName(const std::string& tag) { return "Imię " + tag; }

}  // namespace rodo::probes
