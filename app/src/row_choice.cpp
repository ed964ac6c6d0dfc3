/*
 * Applies a search text and a sort column given as options to a copy of the current view. Without
 * them the view comes back unchanged.
 */
#include "rodo/app/row_choice.h"

#include <QString>

#include "rodo/data/database.h"
#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"
#include "rodo/tables/tables.h"

namespace rodo::app {
namespace {

std::string headerText(const std::string& header) {
  std::string out = header;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Case, line breaks and runs of spaces do not count: a header broken over two lines as "Data" and
// "zgody" matches "data zgody".
bool sameHeader(const std::string& header, const std::string& given) {
  return QString::fromStdString(headerText(header))
             .simplified()
             .compare(QString::fromStdString(given).simplified(), Qt::CaseInsensitive) == 0;
}

}  // namespace

data::View chosenView(const print::PrintJob& job, const data::View& current, const Options& options) {
  data::View view = current;
  if (options.find) view.find = *options.find;
  if (!options.sort) return view;
  const tables::Table* table = job.area ? tables::find(job.area->table()) : nullptr;
  if (!table) throw Error("Rejestr nie ma tabeli do sortowania.");
  std::string sortable;
  for (const print::Column& c : job.columns) {
    // Sort numbers count from 1: number 2 means sortFields[1]. Zero, a negative number or one past
    // the end marks a column that cannot be sorted by.
    if (c.sortNumber <= 0 || static_cast<std::size_t>(c.sortNumber) > table->sortFields.size()) continue;
    const std::string_view field = table->sortFields[static_cast<std::size_t>(c.sortNumber - 1)];
    if (sameName(field, *options.sort) || sameHeader(c.header, *options.sort)) {
      view.order = c.sortNumber;
      view.descending = options.descending;
      return view;
    }
    // Collected for the message, so that a wrong name is answered with the possible ones.
    sortable += (sortable.empty() ? "" : ", ") + std::string(field) + " (" + headerText(c.header) + ")";
  }
  if (sortable.empty()) throw Error("Rejestru nie można sortować według żadnej kolumny.");
  throw Error("Rejestru nie można sortować według " + quote(*options.sort) +
              ". Można sortować według kolumn: " + sortable + ".");
}

}  // namespace rodo::app
