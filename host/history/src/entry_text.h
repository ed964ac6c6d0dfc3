// The texts of one history entry, written once for the windows and the
// printouts: when (local time), who, what happened, and what changed from
// what to what under the fields' Polish labels.
#pragma once

#include <string>
#include <vector>

#include "rodo/data/history.h"
#include "rodo/history/history.h"

namespace rodo::history {

std::string whenText(const rodo::data::history::Entry& e);
std::string whatText(const rodo::data::history::Entry& e);
// One line per field ("Nazwisko: Kowalski → Nowak"), the record it came
// from, the consent's wording; for erased values the note saying so.
std::vector<std::string> detailLines(const rodo::data::history::Entry& e, const FieldLabels& labels);
std::string detailText(const rodo::data::history::Entry& e, const FieldLabels& labels);

}  // namespace rodo::history
