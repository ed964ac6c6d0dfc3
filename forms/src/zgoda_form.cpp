// EdycjaZgodyPrzetwarzaniaDanychOsobowych: the form of one consent (table
// RZP), with its data sources and consent kind chosen from the dictionaries
// and its withdrawal tied to the "Wycofana" box.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"
#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"

namespace rodo::forms {
namespace {

using C = Control;

constexpr Label kData[] = {{"Data zgody", 10, 310}};
constexpr Label kNazwisko[] = {{"Nazwisko", 10, 280}};
constexpr Label kImie[] = {{"Imię", 10, 250}};
constexpr Label kZrodlo[] = {{"Źródło pozyskania", 10, 220}};
constexpr Label kZgoda[] = {{"Zgoda", 10, 190}};
constexpr Label kDataW[] = {{"Data wycofania", 10, 130}};
constexpr Label kZrodloW[] = {{"Źródło wycofania", 10, 100}};
constexpr Label kPowodW[] = {{"Powód wycofania", 10, 70}};

constexpr std::size_t kBox = 6, kDateW = 7, kSourceW = 8, kReasonW = 9;

const ControlSpec kControls[] = {
    {kData, C::Date, 200, 310, 0, 0, false, false, {}, "DATA", {}},
    {kNazwisko, C::Text, 200, 280, 250, 20, true, false, {}, "NAZWISKO", "Pole nazwiska nie zostało wypełnione"},
    {kImie, C::Text, 200, 250, 250, 20, true, false, {}, "IMIE", "Pole imienia nie zostało wypełnione"},
    {kZrodlo, C::SourcePicker, 200, 220, 230, 20, true, false, {}, "ZRODLO", "Pole źródła nie zostało wypełnione"},
    {kZgoda, C::KindPicker, 200, 190, 230, 20, true, false, {}, "ZGODA", "Pole zgody nie zostało wypełnione"},
    {{}, C::Check, 200, 160, 0, 0, false, false, "Wycofana", {}, {}},
    {kDataW, C::Date, 200, 130, 0, 0, false, true, {}, "DATA_W", {}},
    {kZrodloW, C::SourcePicker, 200, 100, 230, 20, false, true, {}, "ZRODLO_W", {}},
    {kPowodW, C::Description, 200, 40, 250, 50, false, true, {}, "POWOD_W", {}},
};

const module::HostButton kHostButtons[] = {module::kConsentConfirmation};
const FormSpec kForm = {465, 365, "RZP", false, kControls, {}, kHostButtons};

Value TworzPola(const Value& self, Args) {
  createControls(kForm, self);
  control(self, kBox).set("selected", makeBlock(self, [](const Value& form, Args) {
                            return form.send("zmianaWycofania");
                          }));
  self.send("zmianaWycofania");
  return self;
}

// A withdrawn consent names where its withdrawal came from; it is withdrawn
// when it has a withdrawal date (the box is ticked exactly then).
void check(const Record& record, Refusals& refusals) {
  if (!isEmpty(record["DATA_W"]) && isEmpty(record["ZRODLO_W"]))
    refusals.push_back({"Pole źródła wycofania nie zostało wypełnione", kSourceW});
}

// While the consent counts as withdrawn its date, source and reason can be
// edited, and the source, then required, is marked so.
void withdrawalUsable(const Value& self, bool usable) {
  for (std::size_t i : {kDateW, kSourceW, kReasonW}) control(self, i).send(usable ? "enable" : "disable");
  control(self, kSourceW).send("wymagane", usable);
}

// The box is set before the withdrawal controls, so that these end with the
// stored values whatever the box sets off. A withdrawn consent opens with
// its withdrawal usable, to be corrected in place; ticking is not repeated,
// so the stored date stays.
Value WypelnijPola(const Value& self, Args) {
  if (self.get("Rekord").asInt() == 0) return self;
  for (std::size_t i = 1; i <= std::size(kControls); ++i) {
    if (i == kBox)
      control(self, i).send("UstawDana", !isEmpty(host::field("DATA_W")));
    else
      control(self, i).send("UstawDana", host::field(kControls[i - 1].field));
  }
  if (control(self, kBox).send("PobierzDana").asLogical()) withdrawalUsable(self, true);
  return self;
}

Value zmianaWycofania(const Value& self, Args) {
  const bool withdrawn = control(self, kBox).send("PobierzDana").asLogical();
  withdrawalUsable(self, withdrawn);
  if (withdrawn) {
    control(self, kDateW).send("UstawDana", today());
  } else {
    control(self, kDateW).send("UstawPustaDana");
    control(self, kSourceW).send("UstawDana", "");
    control(self, kReasonW).send("UstawDana", "");
  }
  return self;
}

const module::MethodEntry kOwn[] = {{"zmianaWycofania", MethodKind::Instance, zmianaWycofania}};
const std::vector<module::MethodEntry> kMethods =
    formMethods(kForm, {.tworzPola = TworzPola, .wypelnijPola = WypelnijPola, .extra = kOwn, .check = check});

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJAZGODYPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::forms;
  return formClass(slot, "EdycjaZgodyPrzetwarzaniaDanychOsobowych", kForm, kMethods);
}
