/*
 * Puts the question, performs the erasure and tells a refusal. The data layer answers with an
 * empty string for success or with the reason, and true is returned only after a successful
 * erasure, so callers can refresh on it.
 */
#include "erasure.h"

#include "rodo/data/breach_handling.h"
#include "rodo/data/history.h"
#include "rodo/ui/ui.h"

namespace rodo::history {

bool askAndErase(rodo::data::Database& db, const std::string& table, long long recno, bool stillStored) {
  // Only the wording depends on stillStored; the erasure below is the same call either way.
  const std::string what =
      stillStored ? "Rekord zostanie usunięty, a jego dane" : "Rekord został już usunięty; jego dane zachowane";
  if (!ui::ask("Usunąć trwale rekord nr " + std::to_string(recno) + "? " + what +
               " we wszystkich wpisach historii zmian zostaną zastąpione adnotacją o trwałym usunięciu (kiedy i "
               "przez kogo). Historia zachowa tylko to, że rekord istniał; nie będzie go można przywrócić. Czy na "
               "pewno usunąć trwale?"))
    return false;
  const std::string refused = rodo::data::history::erase(db, table, recno);
  if (!refused.empty()) {
    ui::tell(refused);
    return false;
  }
  // What lists records (the start screen) learns of the removal.
  rodo::data::noteHostTablesChanged();
  return true;
}

}  // namespace rodo::history
