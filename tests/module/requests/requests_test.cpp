// The register of the requests of persons whose data are processed (table
// RZO): its form opened with the keys, filled by typing and ticking; the due
// date a month after the request came (month ends included), its extension,
// the days left in the register and in "Do zrobienia", the delete question,
// and the printouts of the register and of one request.
#include <QTest>

#include "register_driver.h"
#include "rodo/data/attention.h"
#include "rodo/data/database.h"
#include "rodo/runtime/clock.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

constexpr const char* kRegister = "REJESTRZADANOSOBKTORYCHDANEDOTYCZA";

// The form's controls, Pole[1] first (0-based here).
enum Pole : std::size_t {
  kData = 0,
  kOsoba = 1,
  kDostep = 2,
  kUsuniecie = 4,
  kSprzeciw = 7,
  kSposob = 9,
  kTermin = 10,
  kPrzedl = 11,
  kPowod = 12,
  kOdp = 13,
  kRozstrz = 14,
  kControls = 16,
};
// The browser's columns (0-based): the days left come after the due date.
constexpr int kDueColumn = 4, kLeftColumn = 5;

class Requests : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    open(kRegister);
  }
  std::string stored(long long record, const char* field) const {
    return query("SELECT coalesce(CAST(" + std::string(field) +
                 " AS TEXT), 'NULL') FROM RZO WHERE RECNO=" + std::to_string(record));
  }
  long long count() const { return std::stoll(query("SELECT count(*) FROM RZO")); }
  long long addRequest(const std::string& person, Date due, Date answered = Date()) {
    return add("RZO", {{"DATA", Value(addMonths(due, -1))},
                       {"OSOBA", Value(person)},
                       {"RODZAJ", Value("dostęp")},
                       {"TERMIN", Value(due)},
                       {"DATA_ODP", Value(answered)}});
  }
  // A new request typed in: received on, the person, access.
  void typeNew(QDialog* d, const QString& received, const QString& person) {
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), kControls);
    enter(c[kData], received);
    enter(c[kOsoba], person);
    if (!ticked(c[kDostep])) toggle(c[kDostep]);
  }
};

// "DD.MM.RRRR" of an ISO date.
QString displayed(const char* iso) {
  const QString d = QString::fromLatin1(iso);
  return d.mid(8, 2) + "." + d.mid(5, 2) + "." + d.left(4);
}

struct MonthCase {
  const char* received;  // as typed
  const char* due;       // as stored
};

TEST_F(Requests, TheDueDateIsOneMonthLaterOrThatMonthsLastDay) {
  const MonthCase cases[] = {
      {"31012025", "2025-02-28"}, {"31012024", "2024-02-29"}, {"29022024", "2024-03-29"}, {"30012023", "2023-02-28"},
      {"31032024", "2024-04-30"}, {"30042024", "2024-05-30"}, {"31122024", "2025-01-31"}, {"15052024", "2024-06-15"},
  };
  long long record = 0;
  for (const MonthCase& c : cases) {
    SCOPED_TRACE(c.received);
    press(Qt::Key_F2, [&](QDialog* d) {
      typeNew(d, QString::fromLatin1(c.received), QStringLiteral("Żaneta Kęsik"));
      // Shown as soon as the date is typed, before the save.
      EXPECT_EQ(shown(controlsOf(d)[kTermin]), displayed(c.due));
      save(d);
      EXPECT_FALSE(d->isVisible());
      if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(stored(++record, "TERMIN"), c.due);
    // The edit shows the due date it stored.
    press(Qt::Key_F4, [&](QDialog* d) {
      EXPECT_EQ(shown(controlsOf(d)[kTermin]), displayed(c.due));
      d->reject();
    });
  }
}

struct ExtensionCase {
  const char* name;
  const char* received;
  const char* extended;  // empty: none
  const char* reason;
  const char* answered;
  const char* message;  // empty: saved
  std::size_t reported;
  const char* due;  // stored when saved
};

TEST_F(Requests, AnExtensionTakesAReasonAndAtMostTwoMoreMonths) {
  const ExtensionCase cases[] = {
      {"two more months", "31012024", "30042024", "Złożona sprawa", "", "", 0, "2024-04-30"},
      {"one more month", "29022024", "29042024", "Wiele żądań", "", "", 0, "2024-04-29"},
      {"past two months", "31012024", "01052024", "Złożona sprawa", "",
       "Termin można przedłużyć najwyżej o dwa kolejne "
       "miesiące, do 30.04.2024",
       kPrzedl, ""},
      {"the month itself", "31012024", "29022024", "Złożona sprawa", "",
       "Przedłużony termin musi być późniejszy niż termin miesięczny (29.02.2024)", kPrzedl, ""},
      {"no reason", "31012024", "15032024", "", "", "Pole powodu przedłużenia terminu nie zostało wypełnione", kPowod,
       ""},
      {"answered before it came", "10052024", "", "", "09052024",
       "Data odpowiedzi nie może być wcześniejsza niż data otrzymania żądania", kOdp, ""},
      {"answered the same day", "10052024", "", "", "10052024", "", 0, "2024-06-10"},
  };
  long long saved = 0;
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    press(Qt::Key_F2, [&](QDialog* d) {
      typeNew(d, QString::fromLatin1(c.received), QStringLiteral("Jan Nowak"));
      const auto pole = controlsOf(d);
      if (*c.extended) {
        enter(pole[kPrzedl], QString::fromLatin1(c.extended));
        EXPECT_EQ(shown(pole[kTermin]).remove(QLatin1Char('.')), QString::fromLatin1(c.extended));
      }
      if (*c.reason) enter(pole[kPowod], QString::fromUtf8(c.reason));
      if (*c.answered) enter(pole[kOdp], QString::fromLatin1(c.answered));
      save(d);
      EXPECT_EQ(d->isVisible(), *c.message != 0);
      if (*c.message) {
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == pole[c.reported] || pole[c.reported]->isAncestorOf(focused));
      }
      if (d->isVisible()) d->reject();
    });
    if (!*c.message) {
      EXPECT_EQ(stored(++saved, "TERMIN"), c.due);
    }
    EXPECT_EQ(count(), saved);
  }
}

TEST_F(Requests, ANewFormShowsTodaysDueDateAndClosesUntouchedWithoutAQuestion) {
  press(Qt::Key_F2, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowe żądanie osoby, której dane dotyczą"));
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), kControls);
    EXPECT_EQ(shown(c[kData]), QStringLiteral("17.05.2024"));
    EXPECT_EQ(shown(c[kTermin]), QStringLiteral("17.06.2024"));
    EXPECT_FALSE(c[kTermin]->isEnabled());
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(count(), 0);
}

TEST_F(Requests, AKindIsRequiredAndSeveralAreStoredInTheListsOrder) {
  press(Qt::Key_F2, [&](QDialog* d) {
    const auto c = controlsOf(d);
    enter(c[kOsoba], QStringLiteral("Anna Łęcka"));
    save(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(messages, std::vector<std::string>{"Nie wybrano rodzaju żądania"});
    toggle(c[kSprzeciw]);
    toggle(c[kDostep]);
    toggle(c[kUsuniecie]);
    enter(c[kSposob], QStringLiteral("e-mail"));
    save(d);
    EXPECT_FALSE(d->isVisible());
    if (d->isVisible()) d->reject();
  });
  EXPECT_EQ(stored(1, "RODZAJ"), "dostęp, usunięcie, sprzeciw");
  // Edited: the boxes show the list; unticking one stores the rest.
  press(Qt::Key_F4, [&](QDialog* d) {
    const auto c = controlsOf(d);
    EXPECT_TRUE(ticked(c[kDostep]));
    EXPECT_TRUE(ticked(c[kUsuniecie]));
    EXPECT_TRUE(ticked(c[kSprzeciw]));
    EXPECT_FALSE(ticked(c[kDostep + 1]));
    toggle(c[kUsuniecie]);
    save(d);
    if (d->isVisible()) d->reject();
  });
  EXPECT_EQ(stored(1, "RODZAJ"), "dostęp, sprzeciw");
}

// A list written by another program in its own order and spacing is the
// same list: the form left as it opened asks nothing on Esc.
TEST_F(Requests, KindsStoredInAnotherOrderAreNoChange) {
  add("RZO", {{"DATA", Value(Date::fromYmd(2024, 5, 2))},
              {"OSOBA", Value("Piotr Dziedzic")},
              {"RODZAJ", Value("sprzeciw,dostęp")},
              {"TERMIN", Value(Date::fromYmd(2024, 6, 2))}});
  press(Qt::Key_F4, [&](QDialog* d) {
    const auto c = controlsOf(d);
    EXPECT_TRUE(ticked(c[kDostep]));
    EXPECT_TRUE(ticked(c[kSprzeciw]));
    QTest::keyClick(d, Qt::Key_Escape);
    if (d->isVisible()) d->reject();
  });
  EXPECT_TRUE(questions.empty()) << questions.front();
}

// A kind written by another program (an import, plain SQL) that is none of
// the form's stays when the form saves the record.
TEST_F(Requests, AKindTheFormDoesNotOfferIsKeptBySaving) {
  const long long record = add("RZO", {{"DATA", Value(Date::fromYmd(2024, 5, 2))},
                                       {"OSOBA", Value("Piotr Dziedzic")},
                                       {"RODZAJ", Value("dostęp, kopia danych")}});
  press(Qt::Key_F4, [&](QDialog* d) {
    const auto c = controlsOf(d);
    EXPECT_TRUE(ticked(c[kDostep]));
    toggle(c[kSprzeciw]);
    save(d);
    if (d->isVisible()) d->reject();
  });
  EXPECT_EQ(stored(record, "RODZAJ"), "dostęp, sprzeciw, kopia danych");
}

struct LeftCase {
  const char* person;
  Date due, answered;
  const char* left;
};

// Today is 17.05.2024 in these tests.
TEST_F(Requests, TheRegisterShowsTheDaysLeftOrOverdueUntilTheAnswer) {
  const LeftCase cases[] = {
      {"Adam", Date::fromYmd(2024, 5, 20), Date(), "3 dni"},
      {"Beata", Date::fromYmd(2024, 5, 18), Date(), "1 dzień"},
      {"Celina", Date::fromYmd(2024, 5, 17), Date(), "termin dziś"},
      {"Dawid", Date::fromYmd(2024, 5, 16), Date(), "po terminie 1 dzień"},
      {"Ewa", Date::fromYmd(2024, 5, 10), Date(), "po terminie 7 dni"},
      {"Filip", Date::fromYmd(2024, 5, 10), Date::fromYmd(2024, 5, 9), "udzielono odpowiedzi"},
  };
  for (const LeftCase& c : cases) addRequest(c.person, c.due, c.answered);
  ASSERT_EQ(view->model()->rowCount(), static_cast<int>(std::size(cases)));
  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const LeftCase& c = cases[static_cast<std::size_t>(row)];
    SCOPED_TRACE(c.person);
    EXPECT_EQ(cell(row, 1), QString::fromUtf8(c.person));
    EXPECT_EQ(cell(row, kDueColumn), QString::fromStdString(c.due.display()));
    EXPECT_EQ(cell(row, kLeftColumn), QString::fromUtf8(c.left));
    // Only a request past its due date without an answer is coloured.
    db().select(static_cast<int>(reg.get("WorkSpace").asInt()));
    db().current().goTo(static_cast<long long>(row) + 1);
    const Value colours = reg.get("Przegladarka").get("ColorBlock").call();
    EXPECT_EQ(colours.isArray(), QString::fromUtf8(c.left).startsWith(QStringLiteral("po terminie")));
  }
}

// Open requests are listed by their due date; one past it comes before
// everything else, an answered one not at all.
TEST_F(Requests, OpenRequestsAreInTheListOfWhatNeedsAttentionOverdueFirst) {
  add("RNP",
      {{"DATA", Value(Date::fromYmd(2024, 5, 16))}, {"RODZAJ", Value("Utrata laptopa")}, {"OB_NAD", Value(true)}});
  addRequest("Zofia Wiśniewska", Date::fromYmd(2024, 6, 17));
  addRequest("Jan Kowalski", Date::fromYmd(2024, 5, 10));
  addRequest("Ola Dąbek", Date::fromYmd(2024, 5, 1), Date::fromYmd(2024, 4, 30));
  const Instant at = now();
  const data::Attention a = data::attentionAt(ui::database(), at);
  std::vector<std::string> lines;
  for (const data::AttentionItem& i : a.items) lines.push_back(data::attentionText(i, at));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Żądanie „Jan Kowalski, dostęp”: termin odpowiedzi minął 10.05.2024 (7 dni temu)");
  EXPECT_EQ(a.items[0].table, "RZO");
  EXPECT_TRUE(data::attentionLate(a.items[0], at));
  EXPECT_EQ(a.items[1].kind, data::AttentionItem::Kind::Notification);
  EXPECT_EQ(lines[2], "Żądanie „Zofia Wiśniewska, dostęp”: odpowiedź do 17.06.2024 (zostało 31 dni)");
  EXPECT_FALSE(data::attentionLate(a.items[2], at));
}

TEST_F(Requests, F8AsksAboutThePersonAndDeletesOnlyOnYes) {
  addRequest("Żaneta Kęsik", Date::fromYmd(2024, 6, 1));
  answer(false);
  press(Qt::Key_F8);
  EXPECT_EQ(questions, std::vector<std::string>{"Czy jesteś pewien, że chcesz usunąć żądanie osoby Żaneta Kęsik?"});
  EXPECT_EQ(count(), 1);
  answer(true);
  press(Qt::Key_F8);
  EXPECT_EQ(count(), 0);
}

// F5 prints the register in landscape with the days left; F6 prints the
// highlighted request alone, each column as a label over its value.
TEST_F(Requests, F5PrintsTheRegisterAndF6TheHighlightedRequest) {
  if (!canReadPrintouts()) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) read the printouts";
  addRequest("Adam Gęślak", Date::fromYmd(2024, 5, 20));
  add("RZO", {{"DATA", Value(Date::fromYmd(2024, 5, 2))},
              {"OSOBA", Value("Beata Żurek")},
              {"RODZAJ", Value("sprostowanie")},
              {"TERMIN", Value(Date::fromYmd(2024, 6, 2))},
              {"ROZSTRZ", Value("Poprawiono adres")}});
  struct Case {
    Qt::Key key;
    bool landscape;
    std::vector<const char*> shown, absent;
  };
  const Case cases[] = {
      {Qt::Key_F5,
       true,
       {"Rejestr żądań osób, których dane dotyczą", "Pozostało do terminu", "Adam Gęślak", "Beata Żurek", "3 dni",
        "16 dni"},
       {}},
      {Qt::Key_F6,
       false,
       {"Karta żądania osoby, której dane dotyczą nr 2", "Osoba, której dane dotyczą", "Beata Żurek", "sprostowanie",
        "Rozstrzygnięcie i podjęte działania", "Poprawiono adres", "02.06.2024", "16 dni"},
       {"Adam Gęślak"}},
  };
  highlight(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Printout out = printed(folder(), [&] { press(c.key); });
    ASSERT_TRUE(out.made) << out.error;
    EXPECT_EQ(out.landscape, c.landscape);
    for (const char* s : c.shown)
      EXPECT_TRUE(out.text.contains(QString::fromUtf8(s))) << s << "\n" << out.text.toStdString();
    for (const char* s : c.absent) EXPECT_FALSE(out.text.contains(QString::fromUtf8(s))) << s;
  }
}

}  // namespace
}  // namespace rodo::test
