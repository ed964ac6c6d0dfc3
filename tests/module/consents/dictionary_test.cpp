// The two dictionaries through their pickers: choosing, adding a missing
// entry from the list, deleting after the question, and the entry forms'
// checks (required fields, duplicate names).
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "consent_fixture.h"
#include "param_name.h"

namespace rodo::test {
namespace {

// One row per dictionary, holding what differs between the two, so that each parameterized test
// below has a single body. The texts are UTF-8 literals: QString::fromUtf8 converts them for
// comparison with Qt text, while the stored values and recorded questions are compared as
// std::string.
struct Dictionary {
  const char* name;
  const char* picker;  // class function of the picker
  // Doubles as the name column: storedColumn(d().table, d().table) reads column ZGODA of table
  // ZGODA, or ZRODLO of ZRODLO.
  const char* table;
  const char* accessor;  // the read accessor answering the chosen name
  bool hasWording;       // ZGODA has TRESC beside the name
  const char* header;    // the first column's header in the list
  const char* titleNew;
  const char* titleEdit;
  // Ends with a blank, because the tests append the entry's name directly.
  const char* question;  // delete question's fixed text
  const char* nameMessage;
  // Starts with a blank when not empty, as it is joined straight after the counted noun: "1 zgoda"
  // + " jako źródło pozyskania". Empty for kinds, where the sentence goes on with the semicolon.
  const char* role;  // how the delete question names the consents' field
};

const Dictionary kKinds = {
    "kinds",
    "POLEZGODY",
    "ZGODA",
    "zgoda",
    true,
    "Zgoda",
    "Nowa zgoda",
    "Edycja zgody",
    "Czy jesteś pewien, że chcesz usunąć wybraną zgodę ",
    "Pole nazwy zgody nie zostało wypełnione",
    "",
};
const Dictionary kSources = {
    "sources",
    "POLEZRODLA",
    "ZRODLO",
    "zrodlo",
    false,
    "Źródło",
    "Nowe źródło",
    "Edycja źródła",
    "Czy jesteś pewien, że chcesz usunąć wybrane źródło ",
    "Pole nazwy źródła nie zostało wypełnione",
    " jako źródło pozyskania",
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Dictionary; failures then show the short name instead of the bytes of the struct.
void PrintTo(const Dictionary& d, std::ostream* os) { *os << d.name; }

class DictionaryTest : public Consents, public ::testing::WithParamInterface<Dictionary> {
 protected:
  const Dictionary& d() const { return GetParam(); }
  // Derives a kind's wording from its name, which lets a test work out the expected text:
  // "Telefon" gives "Wyrażam zgodę: Telefon". Sources get the name alone.
  long long addEntry(const std::string& name) {
    return d().hasWording ? addKind(name, "Wyrażam zgodę: " + name) : addSource(name);
  }
  // Types a name (and a wording) into an entry form.
  static void fill(QDialog* form, const Dictionary& d, const QString& name, const QString& wording) {
    const std::vector<QWidget*> pole = controlsOf(form);
    // Guards the indexing of pole[1] below. A fatal assertion leaves only this function, so the
    // caller's lambda still goes on to its next step.
    ASSERT_EQ(pole.size(), d.hasWording ? 2u : 1u);
    retype(pole[0], name);
    if (d.hasWording) retype(pole[1], wording);
  }
};

TEST_P(DictionaryTest, PickerStartsEmptyAndChoosingWithEnterFillsItsRecord) {
  addEntry("Telefon");
  addEntry("Strona internetowa");
  Value picker = makePicker(d().picker);
  // The size is two for both dictionaries, with or without a wording, and the elements are
  // numbered from 1.
  EXPECT_EQ(picker.get("Rekord").size(), 2u);
  EXPECT_EQ(picker.get("Rekord")[1], Value(""));
  EXPECT_EQ(picker.get("Rekord")[2], Value(""));
  EXPECT_EQ(picker.get(d().accessor), Value(""));
  if (d().hasWording) {
    EXPECT_EQ(picker.get("tresc"), Value(""));
  }

  openList(pickerBox, [this](QDialog* list, QTableView* listView) {
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Wybór pozycji"));
    EXPECT_EQ(listView->model()->rowCount(), 2);
    EXPECT_EQ(listView->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8(d().header));
    // A failure here leaves the lambda only; the checks after openList run all the same.
    ASSERT_TRUE(highlightName(listView, QStringLiteral("Telefon")));
    QTest::keyClick(listView, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
  });
  EXPECT_EQ(picker.send("PobierzDana"), Value("Telefon"));
  EXPECT_EQ(picker.get(d().accessor), Value("Telefon"));
  if (d().hasWording) {
    EXPECT_EQ(picker.get("tresc"), Value("Wyrażam zgodę: Telefon"));
  }
  EXPECT_EQ(pickerBox->findChild<QLineEdit*>()->text(), QStringLiteral("Telefon"));
}

TEST_P(DictionaryTest, AMissingEntryIsAddedFromTheListAndChosen) {
  addEntry("Telefon");
  Value picker = makePicker(d().picker);
  openList(pickerBox, [this](QDialog* list, QTableView* listView) {
    listForm(list, Qt::Key_F2, [this](QDialog* form) {
      EXPECT_EQ(form->windowTitle(), QString::fromUtf8(d().titleNew));
      // The line break shows that a wording of several lines is stored unchanged. For sources,
      // fill ignores the second text.
      fill(form, d(), QStringLiteral("Sklep stacjonarny"), QStringLiteral("Zgoda na kontakt\nw sklepie"));
      save(form);
      EXPECT_FALSE(form->isVisible());
    });
    // The new entry is listed and highlighted; Enter chooses it.
    EXPECT_EQ(listView->model()->rowCount(), 2);
    // The name is read from column 0 of the current row, whichever column the current index is in.
    EXPECT_EQ(listView->model()->data(listView->currentIndex().siblingAtColumn(0)).toString(),
              QStringLiteral("Sklep stacjonarny"));
    shot(list, d().hasWording ? "zgody-lista-zgod" : "zgody-lista-zrodel");
    QTest::keyClick(listView, Qt::Key_Return);
  });
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(picker.send("PobierzDana"), Value("Sklep stacjonarny"));
  // The order is that of adding, not of the alphabet, which would put "Sklep stacjonarny" first.
  // The added entry is therefore record 2 in the check of its wording.
  EXPECT_EQ(storedColumn(d().table, d().table), (std::vector<std::string>{"Telefon", "Sklep stacjonarny"}));
  if (d().hasWording) {
    EXPECT_EQ(stored("ZGODA", 2, "TRESC"), Value("Zgoda na kontakt\nw sklepie"));
  }
}

// An entry edited from the list while the picker shows it: the picker shows
// it as saved, its name and its other values.
TEST_P(DictionaryTest, APickerShowingTheEditedEntryShowsItAsSaved) {
  addEntry("Telefon");
  addEntry("Poczta");
  Value picker = makePicker(d().picker);
  choose(pickerBox, QStringLiteral("Telefon"));
  struct Case {
    const char* entry;  // the entry renamed; the picker shows "Telefon" or its new name
    const char* to;
    const char* shown;
  };
  // The order matters, since both cases share one picker: it must still show "Telefon" while
  // "Poczta" is renamed, and only the second case changes what it shows.
  const Case cases[] = {
      {"Poczta", "Poczta tradycyjna", "Telefon"},  // another entry: nothing to follow
      {"Telefon", "Infolinia", "Infolinia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    openList(pickerBox, [&](QDialog* list, QTableView* listView) {
      ASSERT_TRUE(highlightName(listView, QString::fromUtf8(c.entry)));
      // No Enter follows the edit in the list, so a new name in the picker comes from the saved
      // form and not from choosing the entry again.
      listForm(list, Qt::Key_F4, [&](QDialog* form) {
        fill(form, d(), QString::fromUtf8(c.to), QStringLiteral("Nowa treść"));
        save(form);
        EXPECT_FALSE(form->isVisible());
      });
    });
    EXPECT_EQ(picker.send("PobierzDana"), Value(c.shown));
    EXPECT_EQ(picker.get(d().accessor), Value(c.shown));
    EXPECT_EQ(pickerBox->findChild<QLineEdit*>()->text().toStdString(), c.shown);
  }
  if (d().hasWording) {
    EXPECT_EQ(picker.get("tresc"), Value("Nowa treść"));
  }
}

TEST_P(DictionaryTest, DeletingAsksWithTheTrimmedNameAndLeavesConsentsAlone) {
  addEntry("Poczta");
  addEntry("  Telefon   ");
  // The padded name serves as both source and kind, so the same consent counts as one for either
  // dictionary.
  addConsent({"Nowak", "Anna", "  Telefon   ", "  Telefon   "});
  makePicker(d().picker);
  // The answers are taken in this order: the first F8 is refused and keeps both rows, the second
  // is confirmed and leaves one.
  answer(false);
  answer(true);
  openList(pickerBox, [](QDialog* list, QTableView* listView) {
    ASSERT_TRUE(highlightName(listView, QStringLiteral("  Telefon   ")));
    QTest::keyClick(list, Qt::Key_F8);  // answered no
    EXPECT_EQ(listView->model()->rowCount(), 2);
    // Highlighted again so that the second F8 meets the same entry, wherever the first one left
    // the highlight.
    ASSERT_TRUE(highlightName(listView, QStringLiteral("  Telefon   ")));
    QTest::keyClick(list, Qt::Key_F8);  // answered yes
    EXPECT_EQ(listView->model()->rowCount(), 1);
  });
  // The name appears without its blanks, although the entry and the consent both hold them. For
  // sources the text ends "Telefon? Nazwę „Telefon” ma 1 zgoda jako źródło pozyskania; zachowa
  // ją."
  const std::string question =
      std::string(d().question) + "Telefon? Nazwę „Telefon” ma 1 zgoda" + d().role + "; zachowa ją.";
  EXPECT_EQ(questions, (std::vector<std::string>{question, question}));
  EXPECT_EQ(storedColumn(d().table, d().table), std::vector<std::string>{"Poczta"});
  // Both fields are checked for both dictionaries: deleting the entry must neither clear the name
  // in the consent nor trim it.
  EXPECT_EQ(stored("RZP", 1, "ZRODLO"), Value("  Telefon   "));
  EXPECT_EQ(stored("RZP", 1, "ZGODA"), Value("  Telefon   "));
}

// The delete question counts the consents that name the entry, which keep
// the name; none naming it: the question alone.
TEST_P(DictionaryTest, TheDeleteQuestionSaysHowManyConsentsKeepTheName) {
  struct Case {
    int consents;
    const char* told;  // after the name; %s: the role
  };
  // The counts cover the Polish plural forms: 1 takes "zgoda", 3 and 22 take "mają" with "zgody",
  // 5 and 12 take "ma" with "zgód". 12 ends in 2 like 22 but belongs with 5, so the last digit
  // alone does not decide.
  const Case cases[] = {
      {0, ""},
      {1, " ma 1 zgoda%s; zachowa ją."},
      {3, " mają 3 zgody%s; zachowają ją."},
      {5, " ma 5 zgód%s; zachowają ją."},
      {12, " ma 12 zgód%s; zachowają ją."},
      {22, " mają 22 zgody%s; zachowają ją."},
  };
  for (const Case& c : cases) {
    // "Źródło 1" is also the beginning of "Źródło 12"; a count by prefix would find 13 consents
    // for it instead of 1.
    const std::string name = "Źródło " + std::to_string(c.consents);
    addEntry(name);
    for (int i = 0; i < c.consents; ++i) addConsent({"Nowak", "Anna", name, name});
  }
  makePicker(d().picker);
  for (const Case& c : cases) {
    const std::string name = "Źródło " + std::to_string(c.consents);
    SCOPED_TRACE(name);
    // Emptied for each case, so the comparison below sees just the question of this F8.
    questions.clear();
    answer(false);
    openList(pickerBox, [&](QDialog* list, QTableView* listView) {
      ASSERT_TRUE(highlightName(listView, QString::fromStdString(name)));
      QTest::keyClick(list, Qt::Key_F8);
    });
    std::string told = c.told;
    // The case of no consents has no %s, and replace at npos would throw, hence the check.
    if (const auto at = told.find("%s"); at != std::string::npos) told.replace(at, 2, d().role);
    // With 3 consents of a kind the text ends "Źródło 3? Nazwę „Źródło 3” mają 3 zgody; zachowają
    // ją."; with none it stops at the question mark.
    EXPECT_EQ(questions, std::vector<std::string>{std::string(d().question) + name + "?" +
                                                  (c.consents ? " Nazwę „" + name + "”" + told : "")});
  }
  // Each question was answered no, so all six entries remain.
  EXPECT_EQ(storedCount(d().table), static_cast<long long>(std::size(cases)));
}

// A source is named as the source of consents and as their withdrawal
// source: the question counts both.
TEST_F(Consents, TheSourceDeleteQuestionCountsWithdrawalSourcesToo) {
  const Date withdrawn = Date::fromYmd(2024, 1, 10);
  addSource("Telefon");
  addSource("Poczta");
  // These loops make "Telefon" the source of 5 consents and the withdrawal source of 2, and
  // "Poczta" the source of 2. The last consent adds one withdrawal through "Poczta"; its own
  // source, "Sklep", is in neither question.
  for (int i = 0; i < 5; ++i) addConsent({"Nowak", "Anna", "Telefon", "Marketing"});
  for (int i = 0; i < 2; ++i) addConsent({"Kowalski", "Jan", "Poczta", "Marketing", withdrawn, "Telefon", ""});
  addConsent({"Wiśniewska", "Ewa", "Sklep", "Marketing", withdrawn, "Poczta", ""});
  makePicker("POLEZRODLA");
  answer(false);
  answer(false);
  openList(pickerBox, [&](QDialog* list, QTableView* listView) {
    for (const char* name : {"Telefon", "Poczta"}) {
      ASSERT_TRUE(highlightName(listView, QString::fromUtf8(name)));
      QTest::keyClick(list, Qt::Key_F8);
    }
  });
  const std::string question = "Czy jesteś pewien, że chcesz usunąć wybrane źródło ";
  // Verb and noun follow the first number, "ma 5 zgód" but "mają 2 zgody"; the second number
  // stands without a noun.
  EXPECT_EQ(questions,
            (std::vector<std::string>{
                question + "Telefon? Nazwę „Telefon” ma 5 zgód jako źródło pozyskania i 2 jako źródło wycofania; "
                           "zachowają ją.",
                question + "Poczta? Nazwę „Poczta” mają 2 zgody jako źródło pozyskania i 1 jako źródło wycofania; "
                           "zachowają ją.",
            }));
  EXPECT_EQ(storedCount("ZRODLO"), 2);
}

struct EntryCase {
  const char* name;
  const char* typedName;
  const char* wording;
  bool edit;  // rename the second entry instead of adding one
  const char* message;
  int reported;  // control that gets the focus; 0 when the form is saved
};

TEST_P(DictionaryTest, EntryFormRefusesEmptyFieldsAndDuplicateNames) {
  // Built inside the test because the expected message depends on the dictionary. The wording is
  // filled in throughout, so only the name can be the reason for a refusal.
  const EntryCase cases[] = {
      {"empty name", "", "Treść", false, d().nameMessage, 1},
      {"name of blanks", "   ", "Treść", false, d().nameMessage, 1},
      {"new entry named as one there is", "Telefon", "Treść", false, kDuplicate, 0},
      {"the same name with trailing blanks", "Telefon  ", "Treść", false, kDuplicate, 0},
      {"the same name with leading blanks", "  Telefon", "Treść", false, kDuplicate, 0},
      {"renamed to one there is", "Telefon", "Treść", true, kDuplicate, 0},
      {"renamed to one there is with blanks around", " Telefon ", "Treść", true, kDuplicate, 0},
  };
  addEntry("Telefon");
  addEntry("Poczta");
  makePicker(d().picker);
  // Every case is refused, so each starts from the same two entries and their order does not
  // matter.
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    openList(pickerBox, [&](QDialog* list, QTableView* listView) {
      // F4 edits the highlighted entry, so "Poczta" has to be highlighted first; F2 needs no row.
      if (c.edit) {
        ASSERT_TRUE(highlightName(listView, QStringLiteral("Poczta")));
      }
      listForm(list, c.edit ? Qt::Key_F4 : Qt::Key_F2, [&](QDialog* form) {
        fill(form, d(), QString::fromUtf8(c.typedName), QString::fromUtf8(c.wording));
        save(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        // Counted from 1, so that 0 can mean no focus check, as in the duplicate cases, where the
        // form stays open too.
        if (c.reported) {
          QWidget* control = controlsOf(form)[static_cast<std::size_t>(c.reported - 1)];
          EXPECT_TRUE(control->hasFocus());
        }
      });
    });
    EXPECT_EQ(storedColumn(d().table, d().table), (std::vector<std::string>{"Telefon", "Poczta"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Both, DictionaryTest, ::testing::Values(kKinds, kSources), ByName());

// The wording of a consent kind is required as well; name first.
TEST_F(Consents, KindFormReportsTheNameBeforeTheWordingAndBlankLinesAreNoWording) {
  struct Case {
    const char* name;
    const char* typedName;
    const char* wording;
    const char* message;
    int reported;
  };
  // With both fields empty only the name is reported, since the messages must equal a list of one.
  // The last case shows that blanks and line breaks together still count as an empty wording.
  const Case cases[] = {
      {"both empty", "", "", "Pole nazwy zgody nie zostało wypełnione", 1},
      {"wording empty", "Marketing", "", "Pole treści zgody nie zostało wypełnione", 2},
      {"wording of blanks and line breaks", "Marketing", "  \n \n  ", "Pole treści zgody nie zostało wypełnione", 2},
  };
  makePicker("POLEZGODY");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    openList(pickerBox, [&](QDialog* list, QTableView*) {
      listForm(list, Qt::Key_F2, [&](QDialog* form) {
        const std::vector<QWidget*> pole = controlsOf(form);
        retype(pole[0], QString::fromUtf8(c.typedName));
        retype(pole[1], QString::fromUtf8(c.wording));
        save(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(pole[static_cast<std::size_t>(c.reported - 1)]->hasFocus());
      });
    });
    // No kind is added beforehand, so zero means that none of the refused forms stored a record.
    EXPECT_EQ(storedCount("ZGODA"), 0);
  }
}

}  // namespace
}  // namespace rodo::test
