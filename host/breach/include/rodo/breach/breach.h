// The handling of breaches: the window "Obsługa naruszenia" beside the
// breach form and register, the clock column of the breach register, and
// the question asked again before a breach whose handling is open is
// deleted. The module reaches them through the host functions
// ObslugaNaruszenia and ZegarNaruszenia (rodo/runtime/protocol.h).
#pragma once

#include <string>

#include "rodo/print/print.h"

class QWidget;

namespace rodo::data {
class Database;
}

namespace rodo::breach {

// Announces ObslugaNaruszenia and ZegarNaruszenia and puts the second
// question in front of UsunRekord; on `db`, which must outlive uninstall().
// After ui::install and data's announceFunctions.
void install(rodo::data::Database& db);
void uninstall();

// Opens the handling window of breach `recno` under `parent` and runs it
// until it is closed; answers whether it saved.
bool openHandling(rodo::data::Database& db, long long recno, QWidget* parent);

// "Karta naruszenia": the printout of breach `recno` with everything its
// form and its handling hold, the four descriptions whole, the controller
// under the title. An Error when there is no such breach.
rodo::print::RecordJob breachCard(rodo::data::Database& db, long long recno);

}  // namespace rodo::breach
