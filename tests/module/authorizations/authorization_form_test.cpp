// The authorization form (table RUP) opened from its register with the keys,
// filled by typing and saved.
#include <QTest>

#include "register_driver.h"
#include "rodo/data/database.h"

namespace rodo::test {
namespace {


// What a person types into the nine controls, Pole[1] first.
const QStringList kTyped = {
    "Kowalski", "Jan", "02012024", "03012024", "31122024", "Kadry i płace", "jkowalski", "Specjalista", "Bez uwag",
};
// How the record stores it: the fields in the form's order.
const std::string kStoredRow =
    "Kowalski|Jan|2024-01-02|2024-01-03|2024-12-31|Kadry i płace|jkowalski|Specjalista|Bez uwag";
constexpr const char* kRowQuery =
    "SELECT NAZWISKO||'|'||IMIE||'|'||CAST(DATA AS TEXT)||'|'||CAST(UP_OD AS TEXT)||'|'||"
    "coalesce(CAST(UP_DO AS TEXT),'NULL')||'|'||ZAKRES||'|'||UZYTKOWNIK"
    "||'|'||STANOWISKO||'|'||UWAGI FROM RUP WHERE RECNO=";

class AuthorizationForm : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    open(kAuthorizations);
  }
  std::string row(long long record) const { return query(kRowQuery + std::to_string(record)); }
  long long count() const { return std::stoll(query("SELECT count(*) FROM RUP")); }
  long long addKowalski() {
    return add("RUP", {{"NAZWISKO", Value("Kowalski")},
                       {"IMIE", Value("Jan")},
                       {"DATA", Value(Date::fromYmd(2023, 3, 1))},
                       {"UP_OD", Value(Date::fromYmd(2023, 3, 2))},
                       {"UP_DO", Value(Date::fromYmd(2024, 12, 31))}});
  }
};

TEST_F(AuthorizationForm, NewFormShowsTodayInTheGrantAndStartDatesAndAnEmptyEnd) {
  press(Qt::Key_F2, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowe upoważnienie przetwarzania danych osobowych"));
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(shown(c[2]), QStringLiteral("17.05.2024"));
    EXPECT_EQ(shown(c[3]), QStringLiteral("17.05.2024"));
    EXPECT_EQ(shown(c[4]), QString());
    QTest::keyClick(d, Qt::Key_Escape);  // nothing typed: closes without a question
  });
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(count(), 0);
}

TEST_F(AuthorizationForm, TwoIdenticalAuthorizationsAreBothSaved) {
  for (int i = 0; i < 2; ++i)
    press(Qt::Key_F2, [](QDialog* d) {
      const auto c = controlsOf(d);
      ASSERT_EQ(c.size(), 9u);
      for (std::size_t k = 0; k < c.size(); ++k) enter(c[k], kTyped[static_cast<int>(k)]);
      save(d);
      EXPECT_FALSE(d->isVisible()) << "the form stayed open";
    });
  // A clone saved as it is makes a third.
  press(Qt::Key_F3, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Klonowanie upoważnienia przetwarzania danych osobowych"));
    save(d);
    EXPECT_FALSE(d->isVisible()) << "the clone stayed open";
  });
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(count(), 3);
  for (long long record : {1, 2, 3}) EXPECT_EQ(row(record), kStoredRow) << record;
}

TEST_F(AuthorizationForm, EditShowsTheRecordAndSavesAllNineFields) {
  addKowalski();
  press(Qt::Key_F4, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edycja upoważnienia przetwarzania danych osobowych"));
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(shown(c[0]), QStringLiteral("Kowalski"));
    EXPECT_EQ(shown(c[2]), QStringLiteral("01.03.2023"));
    EXPECT_EQ(shown(c[3]), QStringLiteral("02.03.2023"));
    EXPECT_EQ(shown(c[4]), QStringLiteral("31.12.2024"));
    for (std::size_t k = 0; k < c.size(); ++k) enter(c[k], kTyped[static_cast<int>(k)]);
    save(d);
  });
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(row(1), kStoredRow);
}

// Rows 3 and 4 take no empty entry: clearing them brings back the date they
// showed. Row 5 may be left empty and is then stored as the empty date.
// An emptied date box that must hold a date is refused on "Zapisz", naming
// the field, and nothing is saved (it used to come back as today's or the
// stored date without a word); the end date may stay empty.
TEST_F(AuthorizationForm, DateBoxesRefuseOrTakeAnEmptyEntry) {
  struct Case {
    std::size_t control;  // Pole number
    const char* field;
    bool existing;        // edit a stored record rather than a new one
    const char* message;  // the refusal, or empty when saved
    const char* stored;   // "" for no record
  };
  const char* kGrant = "Pole „Data nadania” musi zawierać datę (DD.MM.RRRR).";
  const char* kStart = "Pole „Data rozpoczęcia” musi zawierać datę (DD.MM.RRRR).";
  const Case cases[] = {
      {3, "DATA", false, kGrant, ""},           {4, "UP_OD", false, kStart, ""},
      {5, "UP_DO", false, "", "NULL"},          {3, "DATA", true, kGrant, "2023-03-01"},
      {4, "UP_OD", true, kStart, "2023-03-02"}, {5, "UP_DO", true, "", "NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Pole " << c.control << (c.existing ? ", stored record" : ", new record"));
    messages.clear();
    const long long record = c.existing ? addKowalski() : count() + 1;
    if (c.existing) highlight(static_cast<int>(count() - 1));
    press(c.existing ? Qt::Key_F4 : Qt::Key_F2, [&](QDialog* d) {
      const auto controls = controlsOf(d);
      ASSERT_EQ(controls.size(), 9u);
      enter(controls[0], "Nowak");
      enter(controls[1], "Anna");
      enter(controls[c.control - 1], "");
      EXPECT_EQ(shown(controls[c.control - 1]), QString());
      save(d);
      if (!*c.message) {
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(messages.empty());
        return;
      }
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      EXPECT_EQ(d->focusWidget(), controls[c.control - 1]);
      QTest::keyClick(d, Qt::Key_Escape);  // and throw the form away
      EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(query("SELECT coalesce(CAST(" + std::string(c.field) +
                    " AS TEXT),'NULL') FROM RUP WHERE RECNO=" + std::to_string(record)),
              c.stored);
  }
}

// Surname first, then first name; only the first empty one is reported, with
// its control number (the focus goes to it), and nothing is saved.
TEST_F(AuthorizationForm, ValidationReportsTheFirstEmptyNameOnly) {
  struct Case {
    const char* surname;
    const char* firstName;
    const char* message;
    std::size_t control;
  };
  const Case cases[] = {
      {"", "", "Pole nazwiska nie zostało wypełnione", 1},
      {"", "Jan", "Pole nazwiska nie zostało wypełnione", 1},
      {" \t ", "Jan", "Pole nazwiska nie zostało wypełnione", 1},
      {"Kowalski", "", "Pole imienia nie zostało wypełnione", 2},
      {"Kowalski", "   ", "Pole imienia nie zostało wypełnione", 2},
  };
  press(Qt::Key_F2, [&](QDialog* d) {
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), 9u);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << '"' << k.surname << "\" \"" << k.firstName << '"');
      messages.clear();
      enter(c[0], QString::fromUtf8(k.surname));
      enter(c[1], QString::fromUtf8(k.firstName));
      save(d);
      EXPECT_EQ(messages, std::vector<std::string>{k.message});
      EXPECT_EQ(QApplication::focusWidget(), c[k.control - 1]);
      EXPECT_TRUE(d->isVisible());
    }
    // Everything else may stay empty, and the end may come before the start.
    messages.clear();
    enter(c[0], "Kowalski");
    enter(c[1], "Jan");
    enter(c[3], "01062024");
    enter(c[4], "01012024");
    for (std::size_t k = 5; k < 9; ++k) enter(c[k], "");
    save(d);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(row(1), "Kowalski|Jan|2024-05-17|2024-06-01|2024-01-01||||");
}

TEST_F(AuthorizationForm, RefusedLockLeavesTheRecordAsItWas) {
  addKowalski();
  const std::string before = row(1);
  auto other = otherUser();
  ASSERT_TRUE(other->tryLock("RUP", 1));
  press(Qt::Key_F4, [&](QDialog* d) {
    enter(controlsOf(d)[0], "Nowak");
    save(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{kLocked});
    answer(true);  // throw the change away
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(row(1), before);
  EXPECT_EQ(count(), 1);
}

}  // namespace
}  // namespace rodo::test
