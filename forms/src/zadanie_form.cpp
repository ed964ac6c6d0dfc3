// EdycjaZadaniaOsobyKtorejDaneDotycza: the form of one request of a person
// whose data are processed (table RZO). Its due date is one month after it
// was received, or the extended date, which may be at most two months later
// still and needs a reason; the form computes it on every save.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"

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

// The extension needs a reason, lies after the month and at most two months
// after it; an answer is not given before the request came.
void check(const Record& record, Refusals& refusals) {
  const Date received = record.date("DATA"), extended = record.date("PRZEDL"), answered = record.date("DATA_ODP");
  if (!extended.isEmpty()) {
    const Date month = addMonths(received, 1), latest = addMonths(received, 3);
    if (!(month < extended))
      refusals.push_back(
          {"Przedłużony termin musi być późniejszy niż termin miesięczny (" + month.display() + ")", kExtended});
    else if (latest < extended)
      refusals.push_back({"Termin można przedłużyć najwyżej o dwa kolejne miesiące, do " + latest.display(), kExtended});
    if (isEmpty(record["POWOD_PRZ"]))
      refusals.push_back({"Pole powodu przedłużenia terminu nie zostało wypełnione", kReason});
  }
  if (!answered.isEmpty() && answered < received)
    refusals.push_back({"Data odpowiedzi nie może być wcześniejsza niż data otrzymania żądania", kAnswered});
}

// The due date: the extended one, or a month after the request came.
Date dueDate(const Date& received, const Date& extended) {
  return extended.isEmpty() ? addMonths(received, 1) : extended;
}

// Stored with every save.
void complete(Record& record) { record["TERMIN"] = dueDate(record.date("DATA"), record.date("PRZEDL")); }

Date dateIn(const Value& self, std::size_t index) {
  const Value v = control(self, index).send("PobierzDana");
  return v.isDate() ? v.asDate() : Date();
}

// Shown as the user types either date.
void showDue(const Value& self) {
  control(self, kDue).send("UstawDana", dueDate(dateIn(self, kDate), dateIn(self, kExtended)));
}

Value TworzPola(const Value& self, Args) {
  createControls(kForm, self);
  for (std::size_t i : {kDate, kExtended})
    control(self, i).set("zmieniona", makeBlock(self, [](const Value& form, Args) {
                           showDue(form);
                           return form;
                         }));
  return self;
}

// A new request shows the due date of one received today.
Value WypelnijPola(const Value& self, Args) {
  fillControls(kForm, self);
  if (self.get("Rekord").asInt() == 0) showDue(self);
  return self;
}

const std::vector<module::MethodEntry> kMethods =
    formMethods(kForm, {.tworzPola = TworzPola, .wypelnijPola = WypelnijPola, .check = check, .complete = complete});

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA() {
  using namespace rodo::forms;
  return formClass(slot, "EdycjaZadaniaOsobyKtorejDaneDotycza", kForm, kMethods);
}
