// The handling of a breach beside its form and register, in the real plugin
// and host with the handling installed: the clock column after the four
// columns, F6 and the form's button opening the handling window, what that
// window refuses, a save over another user's, and the question asked again
// before a breach with an open handling is deleted. Now is set by the tests,
// in Europe/Warsaw.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "breach_clock_fixture.h"
#include "rodo/breach/breach.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/database.h"
#include "warsaw_time.h"

namespace rodo::test {
namespace {

constexpr int kClockColumn = 4;

QLineEdit* timeLine(QWidget* dialog, const char* name) { return child<QLineEdit>(child<QWidget>(dialog, name)); }
QWidget* box(QWidget* dialog, const char* name) { return child<QWidget>(dialog, name); }
QString clockOf(QWidget* dialog) { return child<QLabel>(dialog, QStringLiteral("zegar"))->text(); }

class BreachHandlingTest : public BreachClockTest {
 protected:
  long long addBreach(bool notify = true, bool inform = false) {
    return add("RNP", {{"DATA", Value(Date::fromYmd(2024, 6, 13))},
                       {"RODZAJ", Value("Utrata laptopa")},
                       {"OB_NAD", Value(notify)},
                       {"OB_OS", Value(inform)},
                       {"OPIS", Value("Laptop zostawiony w pociągu")},
                       {"ZAKRES", Value("Kadry")},
                       {"SKUTKI", Value("Możliwe ujawnienie")},
                       {"AKCJA", Value("Zdalne zablokowanie")}});
  }
  // What the register shows in the clock column, painted afresh.
  QString clockCell(int row) {
    view->viewport()->repaint();
    return cell(row, kClockColumn);
  }
  // F6 on the highlighted breach; `inWindow` runs in the handling window.
  void handle(std::function<void(QWidget*)> inWindow) {
    modal.next(std::move(inWindow));
    press(Qt::Key_F6);
  }
  long long handlingRows() const { return std::stoll(query("SELECT count(*) FROM rodo_obsluga_naruszen")); }
  WarsawTime warsaw;
};

TEST_F(BreachHandlingTest, TheRegisterCountsTheHoursAndStopsOnceTheBreachIsNotified) {
  addBreach();
  open(kBreaches);
  ASSERT_EQ(view->model()->columnCount(), 5);
  EXPECT_EQ(view->model()->headerData(kClockColumn, Qt::Horizontal).toString(),
            QStringLiteral("Zgłoszenie\n(termin 72 godz.)"));
  EXPECT_EQ(clockCell(0), QStringLiteral("brak czasu wykrycia"));
  const QVariant background = view->model()->index(0, 0).data(Qt::BackgroundRole);

  // Discovered yesterday at 14:00: 50 hours left, in the window and in the register.
  handle([](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Obsługa naruszenia"));
    enter(timeLine(d, "wykryto"), "13.06.2024 14:00");
    EXPECT_EQ(clockOf(d), QStringLiteral("Termin zgłoszenia: 16.06.2024 14:00 – zostało 50 godz."));
    enter(box(d, "prowadzacy"), "Anna Nowak");
    save(qobject_cast<QDialog*>(d));
    EXPECT_FALSE(d->isVisible()) << "the window stayed open";
  });
  EXPECT_EQ(clockCell(0), QStringLiteral("zostało 50 godz."));
  EXPECT_EQ(view->model()->index(0, 0).data(Qt::BackgroundRole), background);
  // Thirteen hours left, then twelve and less: the deadline is near and
  // said so, as a late one is.
  setNow(local(2024, 6, 16, 1, 0));
  EXPECT_EQ(clockCell(0), QStringLiteral("zostało 13 godz."));
  setNow(local(2024, 6, 16, 2, 0));
  EXPECT_EQ(clockCell(0), QStringLiteral("pilne: zostało 12 godz."));
  setNow(local(2024, 6, 16, 13, 30));
  EXPECT_EQ(clockCell(0), QStringLiteral("pilne: zostało 30 min"));
  // The moment of the deadline itself, then an hour and a half late.
  setNow(local(2024, 6, 16, 14, 0));
  EXPECT_EQ(clockCell(0), QStringLiteral("termin upływa teraz"));
  setNow(local(2024, 6, 16, 15, 30));
  EXPECT_EQ(clockCell(0), QStringLiteral("po terminie o 1 godz."));

  // Notified late: the reasons for the delay are asked for, then the clock stops.
  handle([this](QWidget* d) {
    toggle(box(d, "zgloszono"));
    enter(timeLine(d, "zgloszonoKiedy"), "16.06.2024 15:00");
    enter(box(d, "nrZgloszenia"), "UODO/2024/77");
    save(qobject_cast<QDialog*>(d));
    EXPECT_TRUE(d->isVisible());
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("przyczyny opóźnienia"), std::string::npos) << messages.back();
    enter(box(d, "opoznienie"), "Weekend, brak dostępu do systemu");
    save(qobject_cast<QDialog*>(d));
    EXPECT_FALSE(d->isVisible()) << "the window stayed open";
  });
  EXPECT_EQ(clockCell(0), QStringLiteral("zgłoszono po terminie"));
  setNow(local(2024, 6, 30, 9, 0));
  EXPECT_EQ(clockCell(0), QStringLiteral("zgłoszono po terminie"));
  const data::BreachHandling stored = data::readHandling(*otherUser(), 1);
  EXPECT_EQ(stored.notifiedAt, local(2024, 6, 16, 15, 0));
  EXPECT_EQ(stored.reference, "UODO/2024/77");
  EXPECT_EQ(stored.handler, "Anna Nowak");
  EXPECT_EQ(stored.discovered, local(2024, 6, 13, 14, 0));
}

// The handling window's clock is marked in red once the deadline is near
// (12 hours or less) or past, as the register and "Do zrobienia" mark it.
TEST_F(BreachHandlingTest, TheWindowsClockIsMarkedWhenTheDeadlineIsNearOrPast) {
  addBreach();
  open(kBreaches);
  handle([](QWidget* d) {
    enter(timeLine(d, "wykryto"), "13.06.2024 14:00");
    enter(box(d, "prowadzacy"), "Anna Nowak");
    save(qobject_cast<QDialog*>(d));
  });
  struct Moment {
    int day, hour;
    bool marked;
  };
  for (const Moment m : {Moment{15, 14, false}, Moment{16, 1, false}, Moment{16, 2, true}, Moment{16, 15, true}}) {
    setNow(local(2024, 6, m.day, m.hour, 0));
    handle([&](QWidget* d) {
      const QLabel* clock = child<QLabel>(d, QStringLiteral("zegar"));
      EXPECT_EQ(clock->styleSheet().contains(QStringLiteral("#b00000")), m.marked)
          << m.day << ".06 " << m.hour << ":00: " << clock->text().toStdString();
      qobject_cast<QDialog*>(d)->reject();
    });
  }
}

// "Karta naruszenia" prints the clock as it stands when printed: the time
// left, near or late, or that it was notified; nothing for a breach that
// need not be notified.
TEST_F(BreachHandlingTest, TheCardPrintsTheStateOfTheClock) {
  const long long recno = addBreach();
  const long long quiet = addBreach(false);
  const auto clockOnCard = [&](long long breach) {
    const print::RecordJob card = breach::breachCard(db(), breach);
    std::vector<std::string> found;
    for (const print::RecordEntry& e : card.entries)
      if (e.label == "Stan terminu zgłoszenia w chwili wydruku") found.push_back(e.value);
    return found;
  };
  using Found = std::vector<std::string>;
  EXPECT_EQ(clockOnCard(recno), Found{"brak czasu wykrycia"});
  data::BreachHandling h = data::readHandling(db(), recno);
  h.discovered = local(2024, 6, 13, 14, 0);
  ASSERT_EQ(data::saveHandling(db(), h), data::HandlingSave::Saved);
  struct Case {
    Instant now;
    const char* clock;
  };
  const Case cases[] = {
      {local(2024, 6, 14, 12, 0), "zostało 50 godz."},
      {local(2024, 6, 16, 13, 30), "pilne: zostało 30 min"},
      {local(2024, 6, 16, 15, 30), "po terminie o 1 godz."},
  };
  for (const Case& c : cases) {
    setNow(c.now);
    EXPECT_EQ(clockOnCard(recno), Found{c.clock});
  }
  h.notified = true;
  h.notifiedAt = local(2024, 6, 16, 15, 0);
  h.delayWhy = "Weekend";
  ASSERT_EQ(data::saveHandling(db(), h), data::HandlingSave::Saved);
  EXPECT_EQ(clockOnCard(recno), Found{"zgłoszono po terminie"});
  EXPECT_EQ(clockOnCard(quiet), Found{""});
}

// A time that names no moment is told when the cursor leaves its box,
// saying what is wrong, and the cursor goes back; a save refuses it with the
// same message. What only the two times together break is told at the save.
TEST_F(BreachHandlingTest, TheWindowRefusesTimesThatCannotBe) {
  addBreach(true, true);
  open(kBreaches);
  handle([this](QWidget* d) {
    auto* dialog = qobject_cast<QDialog*>(d);
    struct Case {
      const char* discovered;
      const char* notified;  // empty: not notified
      const char* left;      // the message on leaving the box typed last; empty: none
      const char* saved;     // part of the message of the save
    };
    const char* const format = " Wpisz datę i godzinę jako DD.MM.RRRR GG:MM (np. 14.06.2024 09:30).";
    const Case cases[] = {
        {"13.06.2024 25:00", "",
         "Nieprawidłowa data i godzina wykrycia naruszenia: godziny „25:00” nie ma: godziny są od 00 do 23.",
         "godziny są od 00 do 23"},
        {"13.06.2024 14:60", "",
         "Nieprawidłowa data i godzina wykrycia naruszenia: godziny „14:60” nie ma: minuty są od 00 do 59.",
         "minuty są od 00 do 59"},
        {"31.03.2024 02:30", "",  // the clocks skip it
         "Nieprawidłowa data i godzina wykrycia naruszenia: godziny 02:30 nie było 31.03.2024: zegary przestawiono "
         "wtedy o godzinę do przodu.",
         "zegary przestawiono"},
        {"13.06.2024", "", "Nieprawidłowa data i godzina wykrycia naruszenia: brak godziny po dacie.", "brak godziny"},
        {"31.02.2024 10:00", "",
         "Nieprawidłowa data i godzina wykrycia naruszenia: dnia „31.02.2024” nie ma w kalendarzu.",
         "nie ma w kalendarzu"},
        {"13.06.2024 14", "",
         "Nieprawidłowa data i godzina wykrycia naruszenia: „14” nie jest godziną w postaci GG:MM.", "GG:MM"},
        {"13.06.2024 14:00", "jutro", "Nieprawidłowa data i godzina zgłoszenia: „jutro” nie jest datą.",
         "Nieprawidłowa data i godzina zgłoszenia: „jutro”"},
        {"13.06.2024 14:00", "13.06.2024 13:59", "", "wcześniejsze niż wykrycie"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.discovered);
      const char* last = "wykryto";
      enter(timeLine(d, "wykryto"), c.discovered);
      if (*c.notified) {
        QApplication::processEvents();
        messages.clear();
        if (!ticked(box(d, "zgloszono"))) toggle(box(d, "zgloszono"));
        enter(timeLine(d, "zgloszonoKiedy"), c.notified);
        last = "zgloszonoKiedy";
      }
      messages.clear();
      QApplication::processEvents();
      if (*c.left) {
        EXPECT_EQ(messages, std::vector<std::string>{std::string(c.left) + format});
        EXPECT_TRUE(timeLine(d, last)->hasFocus());
      } else {
        EXPECT_TRUE(messages.empty()) << messages.front();
      }
      messages.clear();
      save(dialog);
      EXPECT_TRUE(d->isVisible());
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages.back().find(c.saved), std::string::npos) << messages.back();
    }
    // Notified within the 72 hours and the persons informed: saved.
    enter(timeLine(d, "zgloszonoKiedy"), "15.06.2024 10:00");
    toggle(box(d, "poinformowano"));
    QTest::mouseClick(child<QPushButton>(box(d, "poinformowanoKiedy")), Qt::LeftButton);  // "Teraz"
    EXPECT_EQ(timeLine(d, "poinformowanoKiedy")->text(), QStringLiteral("14.06.2024 12:00"));
    save(dialog);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(clockCell(0), QStringLiteral("zgłoszono"));
  EXPECT_EQ(handlingRows(), 1);
}

TEST_F(BreachHandlingTest, TheFormsButtonOpensTheHandlingOfTheStoredBreachOnly) {
  addBreach();
  open(kBreaches);
  press(Qt::Key_F4, [this](QDialog* form) {
    QPushButton* button = nullptr;
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Obsługa naruszenia…")) button = b;
    ASSERT_NE(button, nullptr);
    modal.next([](QWidget* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Obsługa naruszenia"));
      EXPECT_NE(child<QLabel>(d, QStringLiteral("naruszenie"))->text().indexOf(QStringLiteral("Utrata laptopa")), -1);
      enter(timeLine(d, "wykryto"), "14.06.2024 08:00");
      save(qobject_cast<QDialog*>(d));
    });
    QTest::keyClick(form, Qt::Key_F6);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form, Qt::Key_Escape);
  });
  EXPECT_EQ(data::readHandling(db(), 1).discovered, local(2024, 6, 14, 8, 0));
  // A breach not saved yet has no handling to open.
  press(Qt::Key_F2, [this](QDialog* form) {
    const std::size_t told = messages.size();
    QTest::keyClick(form, Qt::Key_F6);
    ASSERT_EQ(messages.size(), told + 1);
    EXPECT_NE(messages.back().find("po zapisaniu naruszenia"), std::string::npos);
    QTest::keyClick(form, Qt::Key_Escape);
  });
  EXPECT_EQ(handlingRows(), 1);
}

TEST_F(BreachHandlingTest, ASaveOverAnotherUsersSaveIsRefusedAndTheWindowKeepsWhatWasTyped) {
  addBreach();
  open(kBreaches);
  handle([this](QWidget* d) {
    {
      auto other = otherUser();
      data::BreachHandling theirs = data::readHandling(*other, 1);
      theirs.handler = "Inny użytkownik";
      ASSERT_EQ(data::saveHandling(*other, theirs), data::HandlingSave::Saved);
    }
    enter(box(d, "prowadzacy"), "Ja");
    save(qobject_cast<QDialog*>(d));
    EXPECT_TRUE(d->isVisible());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), data::handlingSaveMessage(data::HandlingSave::ChangedMeanwhile));
    EXPECT_EQ(qobject_cast<QLineEdit*>(box(d, "prowadzacy"))->text(), QStringLiteral("Ja"));
    answer(true);  // throw away the changes
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(data::readHandling(db(), 1).handler, "Inny użytkownik");
}

TEST_F(BreachHandlingTest, DeletingABreachWhoseHandlingIsOpenAsksAgain) {
  addBreach();
  addBreach();
  data::BreachHandling open1 = data::readHandling(db(), 1), closed2 = data::readHandling(db(), 2);
  open1.handler = "Otwarta";
  closed2.closed = true;
  ASSERT_EQ(data::saveHandling(db(), open1), data::HandlingSave::Saved);
  ASSERT_EQ(data::saveHandling(db(), closed2), data::HandlingSave::Saved);
  open(kBreaches);
  highlight(0);
  answer(true);
  answer(false);  // the second question: no
  press(Qt::Key_F8);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(query("SELECT count(*) FROM RNP"), "2");
  EXPECT_EQ(handlingRows(), 2);
  answer(true);
  answer(true);
  press(Qt::Key_F8);
  EXPECT_EQ(query("SELECT count(*) FROM RNP"), "1");
  EXPECT_EQ(handlingRows(), 1);
  // A closed handling: the one question only, and it goes with its breach.
  questions.clear();
  highlight(0);
  answer(true);
  press(Qt::Key_F8);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(query("SELECT count(*) FROM RNP"), "0");
  EXPECT_EQ(handlingRows(), 0);
}

}  // namespace
}  // namespace rodo::test
