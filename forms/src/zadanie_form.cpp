// EdycjaZadaniaOsobyKtorejDaneDotycza: the form of one request of a person
// whose data are processed (table RZO). Its due date is one month after it
// was received, or the extended date, which may be at most two months later
// still and needs a reason; the form computes it on every save.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/runtime/protocol.h"

namespace rodo::forms {
namespace {

using C = Control;

constexpr Label kData[] = {{"Data otrzymania żądania", 10, 520}};
constexpr Label kOsoba[] = {{"Osoba, której dane dotyczą", 10, 490}};
constexpr Label kRodzaj[] = {{"Rodzaj żądania", 10, 460}};
constexpr Label kSposob[] = {{"Sposób otrzymania", 10, 355}};
constexpr Label kTermin[] = {{"Termin odpowiedzi", 10, 325}};
constexpr Label kPrzedl[] = {{"Termin przedłużony do", 10, 295}};
constexpr Label kPowod[] = {{"Powód przedłużenia", 10, 265}};
constexpr Label kOdp[] = {{"Data odpowiedzi", 10, 190}};
constexpr Label kRozstrz[] = {{"Rozstrzygnięcie", 10, 160}, {"i podjęte działania", 10, 145}};
constexpr Label kUwagi[] = {{"Uwagi", 10, 80}};

constexpr std::size_t kDate = 1, kDue = 11, kExtended = 12, kReason = 13, kAnswered = 14;

// One control a row: the table reads as the form looks.
// clang-format off
const ControlSpec kControls[] = {
    {kData, C::Date, 200, 520, 0, 0, false, false, {}, "DATA", {}},
    {kOsoba, C::Text, 200, 490, 250, 20, true, false, {}, "OSOBA", "Pole osoby, której dane dotyczą, nie zostało wypełnione"},
    {kRodzaj, C::Choice, 200, 460, 0, 0, true, false, "dostęp", "RODZAJ", "Nie wybrano rodzaju żądania", "dostęp"},
    {{}, C::Choice, 330, 460, 0, 0, false, false, "sprostowanie", "RODZAJ", {}, "sprostowanie"},
    {{}, C::Choice, 200, 435, 0, 0, false, false, "usunięcie", "RODZAJ", {}, "usunięcie"},
    {{}, C::Choice, 330, 435, 0, 0, false, false, "ograniczenie", "RODZAJ", {}, "ograniczenie"},
    {{}, C::Choice, 200, 410, 0, 0, false, false, "przenoszenie", "RODZAJ", {}, "przenoszenie"},
    {{}, C::Choice, 330, 410, 0, 0, false, false, "sprzeciw", "RODZAJ", {}, "sprzeciw"},
    {{}, C::Choice, 200, 385, 0, 0, false, false, "inne", "RODZAJ", {}, "inne"},
    {kSposob, C::Text, 200, 355, 250, 20, false, false, {}, "SPOSOB", {}},
    {kTermin, C::DateMayBeEmpty, 200, 325, 0, 0, false, true, {}, "TERMIN", {}},
    {kPrzedl, C::DateMayBeEmpty, 200, 295, 0, 0, false, false, {}, "PRZEDL", {}},
    {kPowod, C::Description, 200, 220, 250, 50, false, false, {}, "POWOD_PRZ", {}},
    {kOdp, C::DateMayBeEmpty, 200, 190, 0, 0, false, false, {}, "DATA_ODP", {}},
    {kRozstrz, C::Description, 200, 110, 250, 50, false, false, {}, "ROZSTRZ", {}},
    {kUwagi, C::Description, 200, 30, 250, 50, false, false, {}, "UWAGI", {}},
};
// clang-format on

const FormSpec kForm = {465, 560, "RZO", true, kControls, {}, {}};

Date dateIn(const Value& self, std::size_t index) {
  const Value v = control(self, index).send("PobierzDana");
  return v.isDate() ? v.asDate() : Date();
}

// The extension needs a reason, lies after the month and at most two months
// after it; an answer is not given before the request came.
constexpr std::string_view kReasonMissing = "Pole powodu przedłużenia terminu nie zostało wypełnione";

bool refuse(const Value& self, const std::string& message, std::size_t index) {
  self.send(protocol::kNieprawidlowePole, message, static_cast<int>(index));
  return false;
}

Value PolaWypelnione(const Value& self, Args) {
  if (!requiredFilled(kForm, self)) return false;
  const Date received = dateIn(self, kDate), extended = dateIn(self, kExtended), answered = dateIn(self, kAnswered);
  if (!extended.isEmpty()) {
    const Date month = addMonths(received, 1), latest = addMonths(received, 3);
    if (!(month < extended))
      return refuse(self, "Przedłużony termin musi być późniejszy niż termin miesięczny (" + month.display() + ")",
                    kExtended);
    if (latest < extended)
      return refuse(self, "Termin można przedłużyć najwyżej o dwa kolejne miesiące, do " + latest.display(), kExtended);
    if (isEmpty(control(self, kReason).send("PobierzDana"))) return refuse(self, std::string(kReasonMissing), kReason);
  }
  if (!answered.isEmpty() && answered < received)
    return refuse(self, "Data odpowiedzi nie może być wcześniejsza niż data otrzymania żądania", kAnswered);
  return true;
}

// The due date: the extended one, or a month after the request came.
void showDue(const Value& self) {
  const Date extended = dateIn(self, kExtended);
  control(self, kDue).send("UstawDana", extended.isEmpty() ? addMonths(dateIn(self, kDate), 1) : extended);
}

// Shown again as the user types either date, and stored with the record.
Value TworzPola(const Value& self, Args) {
  createControls(kForm, self);
  for (std::size_t i : {kDate, kExtended})
    control(self, i).set("zmieniona", makeBlock(self, [](const Value& form, Args) {
                           showDue(form);
                           return form;
                         }));
  return self;
}

Value ZapiszZmiany(const Value& self, Args) {
  showDue(self);
  return saveLocked(kForm, self);
}

// A new request shows the due date of one received today.
Value WypelnijPola(const Value& self, Args) {
  fillControls(kForm, self);
  if (self.get("Rekord").asInt() == 0) showDue(self);
  return self;
}

// The rules of the table, and the reason's: required with an extension.
Value ZasadyPol(const Value&, Args) { return rulesRequiringWith(kForm, kReason, kExtended, kReasonMissing); }

const std::vector<module::MethodEntry> kMethods =
    formMethods(kForm, {TworzPola, ZapiszZmiany, PolaWypelnione, WypelnijPola, {}, ZasadyPol});

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA() {
  using namespace rodo::forms;
  return formClass(slot, "EdycjaZadaniaOsobyKtorejDaneDotycza", kForm, kMethods);
}
