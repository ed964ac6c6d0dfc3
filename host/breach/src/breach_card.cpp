/*
 * Builds the printed record of one breach out of its register entry, its handling and the
 * controller's heading. breachCard() reads both records by the same number, puts the notification
 * and the informing of persons into words, and fills a job of label and value pairs. The helpers
 * before it fix the wording for flags and for moments or counts that were not given. The job is
 * only returned; the handling window passes it to the preview.
 */
#include "rodo/breach/breach.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/controller.h"

namespace rodo::breach {
namespace {

std::string yesNo(bool b) { return b ? "Tak" : "Nie"; }

std::string moment(const std::optional<Instant>& at) { return at ? displayLocal(*at) : std::string("nie podano"); }

// An entered zero prints as "0"; only a missing count prints as "nieznana".
std::string count(const std::optional<long long>& n) { return n ? std::to_string(*n) : std::string("nieznana"); }

}  // namespace

rodo::print::RecordJob breachCard(rodo::data::Database& db, long long recno) {
  const std::optional<rodo::data::BreachRecord> b = rodo::data::readBreach(db, recno);
  // Must come before b is dereferenced: the number alone does not prove that the record is still
  // there.
  if (!b) throw Error("Nie ma naruszenia nr " + std::to_string(recno) + " w rejestrze naruszeń.");
  const rodo::data::BreachHandling h = rodo::data::readHandling(db, recno);
  rodo::print::RecordJob job;
  job.title = "Karta naruszenia ochrony danych osobowych nr " + std::to_string(recno);
  job.heading = rodo::data::controllerHeading(rodo::data::readController(db));
  // May be empty; the deadline's entry then stays blank instead of saying "nie podano".
  const auto deadline = rodo::data::notificationDeadline(h);
  std::string notification = "Nie zgłoszono";
  if (h.notified) {
    notification = "Zgłoszono " + moment(h.notifiedAt);
    // Lateness can be judged only with a time. Discovery on 14.06.2024 at 09:30 and notification
    // on 18.06.2024 at 09:30 are 96 hours apart, so the note is added.
    if (h.notifiedAt && rodo::data::notifiedLate(h, *h.notifiedAt)) notification += " (po upływie 72 godzin)";
  }
  const std::string informing = h.informed ? "Zawiadomiono " + moment(h.informedAt) : "Nie zawiadomiono";
  job.entries = {
      {"Data naruszenia", b->date.display()},
      {"Rodzaj naruszenia", b->kind},
      {"Podlega obowiązkowi zgłoszenia organowi nadzorczemu", yesNo(b->mustNotify)},
      {"Podlega obowiązkowi zawiadomienia osoby, której dane dotyczą", yesNo(b->mustInform)},
      {"Okoliczności naruszenia", b->circumstances},
      {"Zakres naruszenia", b->scope},
      {"Skutki naruszenia", b->effects},
      {"Podjęte działania naprawcze", b->remedies},
      {"Wykrycie naruszenia (data i godzina)", moment(h.discovered)},
      {"Termin zgłoszenia (72 godziny od wykrycia)", deadline ? displayLocal(*deadline) : std::string()},
      {"Stan terminu zgłoszenia w chwili wydruku", rodo::data::clockText(h, b->mustNotify, now())},
      {"Zgłoszenie organowi nadzorczemu", notification},
      {"Numer zgłoszenia", h.reference},
      {"Przyczyny opóźnienia zgłoszenia", h.delayWhy},
      {"Powód niezgłoszenia", h.notNotifiedWhy},
      {"Przybliżona liczba osób, których dotyczy", count(h.persons)},
      {"Przybliżona liczba rekordów danych", count(h.records)},
      {"Kategorie danych", h.categories},
      {"Zawiadomienie osób, których dane dotyczą", informing},
      {"Powód niezawiadomienia osób", h.notInformedWhy},
      {"Prowadzący", h.handler},
      {"Stan obsługi", h.closed ? "zakończona" : "w toku"},
  };
  return job;
}

}  // namespace rodo::breach
