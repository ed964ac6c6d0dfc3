// Forms, registers and dictionaries against tables/: the check each class
// function makes before its class is created (so that the real plugin's
// classes, all created by classes_test, agree with their tables), shown on
// small specs that agree and that disagree in each way.
#include <gtest/gtest.h>

#include <vector>

#include "dictionary.h"
#include "form_protocol.h"
#include "register_frame.h"
#include "rodo/runtime/protocol.h"

namespace rodo::test {
namespace {

using forms::Control;
using namespace std::string_view_literals;

// One row of the first test: a form over `table` whose second control shows `field`, and whether
// disagreement() must come back empty for it. An empty `keyCondition` leaves the outcome to the
// table and the control.
struct FormCase {
  const char* what;
  std::string_view table;
  Control control;
  std::string_view field;
  std::string_view keyCondition;
  bool agrees;
};

// Several refused rows differ from an accepted one in a single value, so that the refusal has one
// cause: RCP with NAZWA passes as Text, but fails as Date, with NAZWX in its place, or with the
// key condition NAZWX = {1}.
TEST(TablesAgreement, FormControlsShowFieldsOfTheirTableOfTheirKind) {
  const FormCase cases[] = {
      {"text box on a text field", "RCP", Control::Text, "NAZWA", "NAZWA = {1}", true},
      {"field of any case", "rcp", Control::Text, "nazwa", {}, true},
      {"a field the table does not have", "RCP", Control::Text, "NAZWX", {}, false},
      {"a field of another table", "RUP", Control::Text, "NAZWA", {}, false},
      {"no such table", "RCX", Control::Text, "NAZWA", {}, false},
      {"date box on a text field", "RCP", Control::Date, "NAZWA", {}, false},
      {"text box on a description", "RCP", Control::Text, "CEL", {}, false},
      {"text box on a date", "RUP", Control::Text, "DATA", {}, false},
      {"empty date on a date", "RCP", Control::DateMayBeEmpty, "PRZE_OD", {}, true},
      {"check box on a logical field", "RNP", Control::Check, "OB_NAD", {}, true},
      {"check box on a text field", "RNP", Control::Check, "RODZAJ", {}, false},
      {"client picker on a client field", "RCP", Control::Client, "WSP_ADM", {}, true},
      {"text box on a client field", "RCP", Control::Text, "WSP_ADM", {}, false},
      {"source picker on the source", "RZP", Control::SourcePicker, "ZRODLO", {}, true},
      {"kind picker on the source", "RZP", Control::KindPicker, "ZRODLO", {}, false},
      {"source picker on the kind", "RZP", Control::SourcePicker, "ZGODA", {}, false},
      {"source picker on the withdrawal source", "RZP", Control::SourcePicker, "ZRODLO_W", {}, true},
      {"text box on a dictionary field", "RZP", Control::Text, "ZGODA", {}, false},
      {"key condition on a field the table lacks", "RCP", Control::Text, "NAZWA", "NAZWX = {1}", false},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The first control names no field and is the same in each case. The rows that must agree
    // therefore also prove that such a control is accepted, since one fault anywhere in the form
    // would make the result non-empty.
    const forms::ControlSpec controls[] = {
        {{}, Control::Check, 10, 10, 0, 0, false, false, "Bez pola", {}, {}},  // a control not stored
        {{}, c.control, 10, 40, 100, 20, false, false, {}, c.field, {}},
    };
    const forms::FormSpec form = {100, 100, c.table, false, controls, c.keyCondition, {}};
    const std::string fault = forms::disagreement(form);
    EXPECT_EQ(fault.empty(), c.agrees) << fault;
  }
}

// Boxes of a list of choices store a text: a description holds any number of
// them, a text field with a limit only as many as fit joined.
TEST(TablesAgreement, ChoicesAreStoredInATextThatHoldsThemAll) {
  struct Case {
    const char* what;
    std::string_view table, field;
    std::vector<std::string_view> choices;
    bool agrees;
  };
  // Each ą takes two bytes in UTF-8, so this tells counting characters from counting bytes.
  // Leaving out what joins the items, the accepted pair of fifty and ą has 51 characters but 102
  // bytes, and the refused pair has 100 characters. A check that counted bytes would find the
  // accepted pair longer than the limit that turns the refused one away.
  const std::string_view fifty("ąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąąą");  // 50 characters, 100 bytes
  const Case cases[] = {
      {"choices in a description", "RCP", "PODSTAWA", {"art. 6 ust. 1 lit. a", "art. 6 ust. 1 lit. b"}, true},
      {"choices within the text's limit", "RZO", "RODZAJ", {fifty, "ą"}, true},
      {"choices over the text's limit joined", "RZO", "RODZAJ", {fifty, fifty}, false},
      {"a choice without its item", "RZO", "RODZAJ", {"dostęp", ""}, false},
      {"choices on a date", "RZO", "DATA", {"dostęp"}, false},
      {"choices on a logical field", "RNP", "OB_NAD", {"tak"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each choice becomes a control of its own on the same field, while the limit concerns them
    // together: fifty passes next to ą but not next to a second fifty. An empty item is refused
    // however short the joined text is.
    std::vector<forms::ControlSpec> controls;
    for (std::string_view item : c.choices)
      controls.push_back({{}, Control::Choice, 10, 10, 0, 0, false, false, "Pozycja", c.field, {}, item});
    const forms::FormSpec form = {100, 100, c.table, true, controls, {}, {}};
    const std::string fault = forms::disagreement(form);
    EXPECT_EQ(fault.empty(), c.agrees) << fault;
  }
}

TEST(TablesAgreement, RegisterColumnsQuestionAndFiltersNameFieldsOfTheirTable) {
  struct Case {
    const char* what;
    std::string_view table, column, question, filtered;
    bool agrees;
  };
  // The first row is the accepted pattern, and each later row names one thing that is missing or
  // of the wrong kind. RODZAJ passes as the question and fails as the filter because a filter's
  // term needs a date; RNX comes with names that RNP has, so that the table is what is missing.
  const Case cases[] = {
      {"columns, question and filter of the table", "RNP", "OB_NAD", "RODZAJ", "DATA", true},
      {"a column the table lacks", "RNP", "NAZWA", "RODZAJ", "DATA", false},
      {"a question field the table lacks", "RNP", "DATA", "NAZWISKO", "DATA", false},
      {"a filter on a field the table lacks", "RNP", "DATA", "RODZAJ", "UP_DO", false},
      {"a filter on a field that is no date", "RNP", "DATA", "RODZAJ", "RODZAJ", false},
      {"no such table", "RNX", "DATA", "RODZAJ", "DATA", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string_view header[] = {"Nagłówek"sv};
    // RODZAJ stays in each case because a register has to show the text fields its table searches,
    // as the next test checks; without it even the first row would be refused. Only the third
    // column varies.
    const registers::Column columns[] = {{"DATA", 10, header}, {"RODZAJ", 25, header}, {c.column, 25, header}};
    const std::string_view question[] = {c.question};
    const registers::DateTerm terms[] = {{c.filtered, {}, 0, 0}};
    const registers::Filter filters[] = {{"Wszystkie", {}}, {"Dawne", terms}};
    const registers::RegisterSpec spec = {nullptr, nullptr,  "Rejestr", 1,        c.table, 3,       columns, "Nowy",
                                          "Klon",  "Edycja", "Usunąć ", question, false,   filters, {},      {}};
    const std::string fault = registers::disagreement(spec);
    EXPECT_EQ(fault.empty(), c.agrees) << fault;
  }
}

// The search of a register looks in its table's findFields: a register
// showing another text column, or leaving a searched one out, is refused. A
// host column (the breach clock) is no stored field and stays outside.
TEST(TablesAgreement, RegisterShowsExactlyTheTextColumnsItsTableSearches) {
  using Fields = std::vector<std::string_view>;
  struct Case {
    const char* what;
    Fields columns;
    bool agrees;
    bool hostColumn = false;
  };
  // The second row gives the searched fields of RZP: NAZWISKO, IMIE, ZRODLO, ZGODA and ZRODLO_W,
  // in any order. Date columns do not count, as DATA and DATA_W show in the first row, but
  // dropping ZRODLO_W or adding the text POWOD_W breaks the match. The last row drops ZRODLO_W and
  // adds a host column, which must not make up for it.
  const Case cases[] = {
      {"the searched fields, with dates", {"DATA", "NAZWISKO", "IMIE", "ZRODLO", "ZGODA", "DATA_W", "ZRODLO_W"}, true},
      {"in another order, without dates", {"ZRODLO_W", "ZGODA", "ZRODLO", "IMIE", "NAZWISKO"}, true},
      {"a searched field not shown", {"DATA", "NAZWISKO", "IMIE", "ZRODLO", "ZGODA"}, false},
      {"a text column not searched", {"NAZWISKO", "IMIE", "ZRODLO", "ZGODA", "ZRODLO_W", "POWOD_W"}, false},
      {"the searched fields and a host column", {"NAZWISKO", "IMIE", "ZRODLO", "ZGODA", "ZRODLO_W"}, true, true},
      {"a host column does not stand for a searched field", {"NAZWISKO", "IMIE", "ZRODLO", "ZGODA"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string_view header[] = {"Nagłówek"sv};
    std::vector<registers::Column> columns;
    for (std::string_view f : c.columns) columns.push_back({f, 10, header});
    const std::string_view question[] = {"NAZWISKO"sv};
    // Put in the spec only when the row asks for it; an empty span stands for a register without
    // host columns. The array has to outlive the check because the span only points into it.
    const registers::HostColumn hostColumns[] = {{protocol::kZegarNaruszenia, 25, header}};
    const registers::RegisterSpec spec = {
        nullptr,
        nullptr,
        "Rejestr",
        1,
        "RZP",
        3,
        columns,
        "Nowy",
        "Klon",
        "Edycja",
        "Usunąć ",
        question,
        false,
        {},
        c.hostColumn ? std::span<const registers::HostColumn>(hostColumns) : std::span<const registers::HostColumn>(),
        {}};
    const std::string fault = registers::disagreement(spec);
    EXPECT_EQ(fault.empty(), c.agrees) << fault;
  }
}

TEST(TablesAgreement, PickersAndRenamesNameFieldsThatFollowTheirDictionary) {
  struct Case {
    const char* what;
    std::string_view table, second, keyField, consentField;
    bool agrees;
  };
  // ZRODLO_W is a field of RZP, yet refused here, and ZGODA is accepted for the kinds but refused
  // for the sources: being in RZP is not enough, the field has to follow the very dictionary that
  // is renamed.
  const Case cases[] = {
      {"kinds and the consent kind", "ZGODA", "TRESC", "ZGODA", "ZGODA", true},
      {"sources and the consent source", "ZRODLO", "ZRODLO", "ZRODLO", "ZRODLO", true},
      {"a picker field the table lacks", "ZGODA", "OPIS", "ZGODA", "ZGODA", false},
      {"a name field the table lacks", "ZRODLO", "ZRODLO", "NAZWA", "ZRODLO", false},
      {"a consent field that keeps its name", "ZRODLO", "ZRODLO", "ZRODLO", "ZRODLO_W", false},
      {"a consent field of the other dictionary", "ZRODLO", "ZRODLO", "ZRODLO", "ZGODA", false},
      {"a consent field RZP lacks", "ZGODA", "TRESC", "ZGODA", "RODZAJ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the picker, NAZWA is swapped for the table's own name, since ZRODLO has a field ZRODLO.
    // Otherwise the picker would be refused for the missing field, and the row would not show that
    // the rename's key is checked too.
    const dictionaries::PickerSpec picker = {
        nullptr,   nullptr, c.table, {c.keyField == "NAZWA" ? c.table : c.keyField, c.second},
        {"", ""},  {25, 0}, "Nowy",  "Edycja",
        "Usunąć ", {}};
    const dictionaries::RenameSpec rename = {c.keyField, "FROM RZP WHERE X={1}", c.consentField};
    const std::string fault = dictionaries::disagreement(picker, rename);
    EXPECT_EQ(fault.empty(), c.agrees) << fault;
  }
}

}  // namespace
}  // namespace rodo::test
