// The history of changes as people see it: "Historia" (F9) of the record
// highlighted in a register or edited in a form, "Historia rejestru" with
// its filter and "Przywróć" for deleted records, "Usuń trwale", and the
// printouts of both windows and "Potwierdzenie zgody". The module reaches
// them through the host functions Historia, HistoriaRejestru, UsunTrwale
// and PotwierdzenieZgody (rodo/runtime/protocol.h); the entries themselves
// are the data layer's (rodo/data/history.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rodo/data/history.h"
#include "rodo/exchange/field_labels.h"
#include "rodo/print/print.h"
#include "rodo/runtime/value.h"

class QWidget;

namespace rodo::data {
class Database;
}

namespace rodo::history {

// Announces the four host functions; on `db`, which must outlive
// uninstall(). After ui::install and print::install.
void install(rodo::data::Database& db);
void uninstall();

using rodo::exchange::FieldLabels;

// What a history window is about: a table, one record of it (0: the whole
// register), its title and the labels of its fields.
struct Subject {
  std::string table;
  long long recno = 0;
  std::string title;  // the register's or form's window title
  FieldLabels labels;
};

// The register's history is read this many entries at a time, newest first
// ("Starsze wpisy" reads the next page), so that a register of a million
// entries opens at once.
inline constexpr std::size_t kEntriesPerPage = 2000;

// The window of a record's or a register's history, modal over `parent`.
void openHistory(rodo::data::Database& db, const Subject& subject, QWidget* parent);

// The printout of the entries a history window shows.
rodo::print::RecordJob historyPrintout(rodo::data::Database& db, const Subject& subject,
                                       const std::vector<rodo::data::history::Entry>& entries);

// "Potwierdzenie zgody": consent `recno` of RZP with its person, date,
// source, the wording agreed to, its withdrawal and the history entries
// behind it. An Error when there is no such consent.
rodo::print::RecordJob consentConfirmation(rodo::data::Database& db, long long recno, const FieldLabels& labels);

}  // namespace rodo::history
