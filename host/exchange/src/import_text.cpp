// The preview of an import as text: what the command line prints.
#include "rodo/exchange/import.h"
#include "rodo/runtime/text.h"

namespace rodo::exchange {

// Builds the preview as one string, top to bottom, from a plan it only reads; nothing is written
// to the register. The file and its row count come first, and a section whose list is empty leaves
// no heading. The two flags choose the wording and go on to the plan's own methods, which work out
// the refused rows and the final count.
std::string previewText(const ImportPlan& plan, bool addMissing, bool addPresent) {
  std::string out = "Plik: " + plan.file.string() + "\n";
  out += "Wierszy danych w pliku: " + std::to_string(plan.rowsRead) + "\n";
  if (!plan.matched.empty()) {
    out += "Kolumny pliku:\n";
    for (const std::string& m : plan.matched) out += "  " + m + "\n";
  }
  if (!plan.ignored.empty()) {
    out += "Pominięte kolumny:\n";
    for (const std::string& i : plan.ignored) out += "  " + i + "\n";
  }
  // A missing required column ends the preview here, so dictionary entries, refused rows and the
  // closing count are not printed.
  if (!plan.missingColumns.empty()) {
    out += "Brak wymaganych kolumn:\n";
    for (const std::string& m : plan.missingColumns) out += "  " + m + "\n";
    out += "Nie można zaimportować żadnego rekordu.\n";
    return out;
  }
  if (!plan.missingEntries.empty()) {
    out += addMissing ? "Brakujące pozycje słowników (zostaną dodane):\n"
                      : "Brakujące pozycje słowników (nie zostaną dodane; wiersze z nimi są odrzucone):\n";
    for (const MissingEntry& m : plan.missingEntries)
      out += "  " + m.what + ": " + quote(m.name) + " (wierszy: " + std::to_string(m.rows) + ")\n";
  }
  // Refused rows, then those present already.
  const std::vector<RefusedRow> refused = plan.refused(addMissing, true);
  if (!refused.empty()) {
    out += "Odrzucone wiersze: " + std::to_string(refused.size()) + "\n";
    for (const RefusedRow& r : refused) {
      out += "  wiersz " + std::to_string(r.row) + ":";
      for (const std::string& reason : r.reasons) out += " " + reason;
      out += "\n";
    }
  }
  if (const long long present = plan.present(); present > 0) {
    out += "Wiersze, które już są w rejestrze (" +
           std::string(addPresent ? "zostaną dodane ponownie" : "nie zostaną dodane") +
           "): " + std::to_string(present) + "\n";
    // A row with reasons of its own is left out here even when its present text is filled.
    for (const ImportPlan::Row& r : plan.rows)
      if (r.reasons.empty() && !r.present.empty())
        out += "  wiersz " + std::to_string(r.row) + ": " + r.present + "\n";
  }
  // commitImport picks its rows by the same two flags, so both calls need the same pair.
  out += "Rekordów do dodania: " + std::to_string(plan.toAdd(addMissing, addPresent)) + "\n";
  return out;
}

}  // namespace rodo::exchange
