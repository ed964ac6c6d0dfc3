// The printouts of the history: the entries a history window shows, and
// "Potwierdzenie zgody"; both through the record printout of host/print,
// the controller under the title.
#include "entry_text.h"
#include "rodo/data/controller.h"
#include "rodo/data/database.h"
#include "rodo/history/history.h"
#include "rodo/runtime/text.h"

namespace rodo::history {
namespace {

namespace h = rodo::data::history;

rodo::print::RecordEntry printed(const h::Entry& e, const FieldLabels& labels, bool withRecord) {
  std::string label = whenText(e) + " – " + whatText(e);
  if (withRecord) label += " – rekord nr " + std::to_string(e.recno);
  label += " – " + e.who;
  return {label, detailText(e, labels)};
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The fields of one record of a table, read on a work area of its own; the
// area that was current stays current.
class RecordReader {
 public:
  RecordReader(rodo::data::Database& db, std::string_view table, long long recno)
      : db_(db), previous_(db.currentNumber()), area_(db.open(table)) {
    area_.goTo(recno);
  }
  ~RecordReader() {
    db_.close(area_.number());
    if (previous_ && db_.area(previous_)) db_.select(previous_);
  }
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  bool found() const { return !area_.atEnd(); }
  std::string text(std::string_view field) { return trimmed(area_.field(field).toText()); }

 private:
  rodo::data::Database& db_;
  int previous_;
  rodo::data::WorkArea& area_;
};

}  // namespace

rodo::print::RecordJob historyPrintout(rodo::data::Database& db, const Subject& subject,
                                       const std::vector<h::Entry>& entries) {
  rodo::print::RecordJob job;
  const bool whole = subject.recno == 0;
  job.title = whole ? "Historia rejestru – " + subject.title
                    : "Historia rekordu nr " + std::to_string(subject.recno) + " – " + subject.title;
  job.heading = rodo::data::controllerHeading(rodo::data::readController(db));
  for (const h::Entry& e : entries) job.entries.push_back(printed(e, subject.labels, whole));
  if (entries.empty()) job.entries.push_back({"Brak wpisów w historii", {}});
  return job;
}

rodo::print::RecordJob consentConfirmation(rodo::data::Database& db, long long recno, const FieldLabels& labels) {
  rodo::print::RecordJob job;
  std::vector<std::pair<std::string, std::string>> fields;
  bool withdrawn = false;
  {
    RecordReader consent(db, "RZP", recno);
    if (!consent.found()) throw Error("Nie ma zgody nr " + std::to_string(recno) + " w rejestrze zgód.");
    withdrawn = !consent.text("DATA_W").empty();
    for (const char* f : {"NAZWISKO", "IMIE", "DATA", "ZRODLO", "ZGODA"}) fields.emplace_back(f, consent.text(f));
    if (withdrawn)
      for (const char* f : {"DATA_W", "ZRODLO_W", "POWOD_W"}) fields.emplace_back(f, consent.text(f));
  }
  const std::vector<h::Entry> entries = h::ofRecord(db, "RZP", recno);
  // The wording the person agreed to: the one kept when the consent was
  // given (recorded, cloned, imported, or saved with another kind or date).
  // A later save such as the withdrawal, a restore or a rename of the kind
  // keeps the kind's text of its own day. The newest kept when no entry
  // gives the consent.
  const auto agreedTo = [](const h::Entry& e) {
    if (e.kind == h::Kind::New || e.kind == h::Kind::Clone || e.kind == h::Kind::Import) return true;
    if (e.kind != h::Kind::Save) return false;
    for (const h::FieldChange& c : e.changes)
      if (c.after && (sameName(c.field, "ZGODA") || sameName(c.field, "DATA"))) return true;
    return false;
  };
  const h::Entry* agreed = nullptr;
  for (const h::Entry& e : entries)
    if (!e.wording.empty() && (agreedTo(e) || !agreed)) {
      agreed = &e;
      if (agreedTo(e)) break;
    }
  const std::string wording = agreed ? agreed->wording + " (brzmienie zapisane " + whenText(*agreed) + ")" : "";
  job.title = "Potwierdzenie zgody na przetwarzanie danych osobowych nr " + std::to_string(recno);
  job.heading = rodo::data::controllerHeading(rodo::data::readController(db));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    job.entries.push_back({labels(fields[i].first), fields[i].second});
    if (fields[i].first == "ZGODA") {
      job.entries.push_back({"Treść zgody, na którą osoba wyraziła zgodę",
                             wording.empty() ? "brak zapisu treści w historii zmian" : wording});
      job.entries.push_back({"Stan zgody", withdrawn ? "wycofana" : "aktualna"});
    }
  }
  for (const h::Entry& e : entries) job.entries.push_back(printed(e, labels, false));
  return job;
}

}  // namespace rodo::history
