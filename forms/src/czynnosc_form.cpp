// EdycjaCzynnosciPrzetwarzaniaDanychOsobowych: the form of one processing
// activity (table RCP), whose name is its unique key; to the right of its
// fourteen controls, its legal basis and its transfers.
#include "form_protocol.h"
#include "rodo/module/class_functions.h"

namespace rodo::forms {
namespace {

using C = Control;

// Each label line is a text with its x and y. Heights count up from the bottom: the name at 550
// heads the form, 605 high, and the assessment at 70 closes this column. A field 20 high shares
// its label's y.
constexpr Label kNazwa[] = {{"Nazwa czynności", 10, 550}};
// A control's y is its lower edge, so the label of a box 50 high goes 30 above that y, level with
// the box's top line: 490 + 50 - 20 = 520. The data categories (340 and 370) and the assessment
// (40 and 70) follow the same sum.
constexpr Label kCel[] = {{"Cel przetwarzania", 10, 520}};
// Both dates may stay empty, so their rows carry no message; their width and height are given as
// 0.
constexpr Label kOd[] = {{"Data rozpoczęcia", 10, 460}};
constexpr Label kDo[] = {{"Data zakończenia", 10, 430}};
constexpr Label kOsoby[] = {{"Kategorie osób", 10, 400}};
constexpr Label kDane[] = {{"Kategorie danych", 10, 370}};
constexpr Label kZrodlo[] = {{"Źródło danych", 10, 310}};
constexpr Label kUsun[] = {{"Planowany termin usunięcia danych", 10, 280}};
// This and the processor below it are Client controls, 230 wide where the text fields of this
// column have 250, and neither has a message for an empty value.
constexpr Label kWsp[] = {{"Współadministrator", 10, 250}};
constexpr Label kPod[] = {{"Podmiot przetwarzający", 10, 220}};
constexpr Label kOdb[] = {{"Kategorie odbiorców danych", 10, 190}};
constexpr Label kSystem[] = {{"Nazwa systemu", 10, 160}};
constexpr Label kOpis[] = {{"Opis techniczny i organizacyjny", 10, 140}, {"środków bezpieczeństwa", 10, 125}};
constexpr Label kDpia[] = {{"Ocena skutków dla ochrony", 10, 70}};

// The second part, to the right: the legal basis and the transfers.
constexpr Label kArt6[] = {{"Podstawa prawna (art. 6 ust. 1 RODO)", 485, 560}};
// Heads the ten boxes at x 745, which go down in steps of 25 from 535 to 310; the later ones have
// no label of their own. They share the field PODSTAWA with the six boxes at x 485, so the item
// text must tell them apart: "a)" is "art. 6 ust. 1 lit. a" in one column and "art. 9 ust. 2 lit.
// a" in the other. An item must not contain a comma, since forEachChoice would split it in two.
constexpr Label kArt9[] = {{"Dane szczególnych kategorii (art. 9 ust. 2 RODO)", 745, 560}};
// From here on labels start at 485 and fields at 675, each 320 wide, ending at 995 within the
// form's 1010. This box spans 240 to 290, which keeps it below the last choice at 310.
constexpr Label kPodstUw[] = {{"Uwagi do podstawy prawnej", 485, 270}};
// The long first line has a height to itself; the second is level with the field at 185.
constexpr Label kPrzekaz[] = {{"Przekazanie do państwa trzeciego lub organizacji międzynarodowej", 485, 215},
                              {"Odbiorca i państwo", 485, 185}};
constexpr Label kPrzZabez[] = {{"Zabezpieczenia", 485, 140}};

// One control a row: the table reads as the form looks.
// clang-format off
const ControlSpec kControls[] = {
    {kNazwa, C::Text, 200, 550, 250, 20, true, false, {}, "NAZWA", "Pole nazwy czynności nie zostało wypełnione"},
    {kCel, C::Description, 200, 490, 250, 50, true, false, {}, "CEL", "Pole celu przetwarzania nie zostało wypełnione"},
    {kOd, C::DateMayBeEmpty, 200, 460, 0, 0, false, false, {}, "PRZE_OD", {}},
    {kDo, C::DateMayBeEmpty, 200, 430, 0, 0, false, false, {}, "PRZE_DO", {}},
    {kOsoby, C::Text, 200, 400, 250, 20, true, false, {}, "KAT_OSOB", "Pole kategorii osób nie zostało wypełnione"},
    {kDane, C::Description, 200, 340, 250, 50, true, false, {}, "KAT_DANYCH", "Pole kategorii danych nie zostało wypełnione"},
    {kZrodlo, C::Text, 200, 310, 250, 20, true, false, {}, "ZRODLO", "Pole źródła danych nie zostało wypełnione"},
    {kUsun, C::Text, 200, 280, 250, 20, true, false, {}, "P_USUN",
     "Pole planowanego terminu usunięcia danych nie zostało wypełnione"},
    {kWsp, C::Client, 200, 250, 230, 20, false, false, {}, "WSP_ADM", {}},
    {kPod, C::Client, 200, 220, 230, 20, false, false, {}, "POD_PRZ", {}},
    {kOdb, C::Text, 200, 190, 250, 20, true, false, {}, "KAT_ODB", "Pole kategorii odbiorców nie zostało wypełnione"},
    {kSystem, C::Text, 200, 160, 250, 20, false, false, {}, "SYSTEM", {}},
    {kOpis, C::Description, 200, 100, 250, 50, true, false, {}, "OPIS_T",
     "Pole opisu technicznego odbiorców nie zostało wypełnione"},
    {kDpia, C::Description, 200, 40, 250, 50, true, false, {}, "DPIA", "Pole oceny skutków dla ochrony nie zostało wypełnione"},
    {kArt6, C::Choice, 485, 535, 0, 0, false, false, "a) zgoda osoby", "PODSTAWA", {}, "art. 6 ust. 1 lit. a"},
    {{}, C::Choice, 485, 510, 0, 0, false, false, "b) umowa z osobą", "PODSTAWA", {}, "art. 6 ust. 1 lit. b"},
    {{}, C::Choice, 485, 485, 0, 0, false, false, "c) obowiązek prawny", "PODSTAWA", {}, "art. 6 ust. 1 lit. c"},
    {{}, C::Choice, 485, 460, 0, 0, false, false, "d) żywotne interesy", "PODSTAWA", {}, "art. 6 ust. 1 lit. d"},
    {{}, C::Choice, 485, 435, 0, 0, false, false, "e) interes publiczny", "PODSTAWA", {}, "art. 6 ust. 1 lit. e"},
    {{}, C::Choice, 485, 410, 0, 0, false, false, "f) uzasadniony interes", "PODSTAWA", {}, "art. 6 ust. 1 lit. f"},
    {kArt9, C::Choice, 745, 535, 0, 0, false, false, "a) wyraźna zgoda", "PODSTAWA", {}, "art. 9 ust. 2 lit. a"},
    {{}, C::Choice, 745, 510, 0, 0, false, false, "b) prawo pracy", "PODSTAWA", {}, "art. 9 ust. 2 lit. b"},
    {{}, C::Choice, 745, 485, 0, 0, false, false, "c) żywotne interesy", "PODSTAWA", {}, "art. 9 ust. 2 lit. c"},
    {{}, C::Choice, 745, 460, 0, 0, false, false, "d) fundacja, stowarzyszenie", "PODSTAWA", {}, "art. 9 ust. 2 lit. d"},
    {{}, C::Choice, 745, 435, 0, 0, false, false, "e) dane upublicznione", "PODSTAWA", {}, "art. 9 ust. 2 lit. e"},
    {{}, C::Choice, 745, 410, 0, 0, false, false, "f) roszczenia, sądy", "PODSTAWA", {}, "art. 9 ust. 2 lit. f"},
    {{}, C::Choice, 745, 385, 0, 0, false, false, "g) ważny interes publiczny", "PODSTAWA", {}, "art. 9 ust. 2 lit. g"},
    {{}, C::Choice, 745, 360, 0, 0, false, false, "h) opieka zdrowotna", "PODSTAWA", {}, "art. 9 ust. 2 lit. h"},
    {{}, C::Choice, 745, 335, 0, 0, false, false, "i) zdrowie publiczne", "PODSTAWA", {}, "art. 9 ust. 2 lit. i"},
    {{}, C::Choice, 745, 310, 0, 0, false, false, "j) archiwa, badania, statystyka", "PODSTAWA", {}, "art. 9 ust. 2 lit. j"},
    {kPodstUw, C::Description, 675, 240, 320, 50, false, false, {}, "PODST_UW", {}},
    {kPrzekaz, C::Text, 675, 185, 320, 20, false, false, {}, "PRZEKAZ", {}},
    {kPrzZabez, C::Description, 675, 110, 320, 50, false, false, {}, "PRZ_ZABEZ", {}},
};
// clang-format on

const FormSpec kForm = {1010, 605, "RCP", false, kControls, "NAZWA = {1}", {}};

// Statics of one file are initialised in the order they are defined, so this stays below kForm. No
// save step is passed, unlike in the dictionary forms, which hand over their own to carry a new
// name into the consents.
const std::vector<module::MethodEntry> kMethods = formMethods(kForm);

module::ClassSlot slot;

}  // namespace
}  // namespace rodo::forms

RODO_EXPORT rodo::Class* EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH() {
  using namespace rodo::forms;
  // The slot, form and method table are statics of this file, so later calls pass the same objects
  // again.
  return formClass(slot, "EdycjaCzynnosciPrzetwarzaniaDanychOsobowych", kForm, kMethods);
}
