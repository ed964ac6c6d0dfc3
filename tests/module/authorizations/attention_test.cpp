// "Do zrobienia" on the real main window over the real plugin and host, now
// set by the test in Europe/Warsaw: what it lists and in what order, that it
// follows this program's saves and another program's (a second process, as
// a second workstation), and that a line opens its record.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "breach_clock_fixture.h"
#include "other_writer.h"
#include "rodo/app/attention_panel.h"
#include "rodo/app/controller_dialog.h"
#include "rodo/app/main_window.h"
#include "rodo/breach/breach.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/controller.h"
#include "warsaw_time.h"

namespace rodo::test {
namespace {

class AttentionTest : public BreachClockTest {
 protected:
  void TearDown() override {
    window_.reset();
    BreachClockTest::TearDown();
  }
  app::MainWindow& main() {
    if (!window_) {
      window_ = std::make_unique<app::MainWindow>();
      window_->show();
    }
    return *window_;
  }
  QStringList lines() { return main().attention()->lines(); }
  // Waits (the list looks every second) until the list shows `wanted`.
  bool shows(const QStringList& wanted) {
    return QTest::qWaitFor([&] { return lines() == wanted; }, 8000);
  }
  long long breachDiscoveredYesterday() {
    const long long recno = add("RNP", {{"DATA", Value(Date::fromYmd(2024, 6, 13))},
                                        {"RODZAJ", Value("Utrata laptopa")},
                                        {"OB_NAD", Value(true)},
                                        {"OB_OS", Value(false)}});
    data::BreachHandling h = data::readHandling(db(), recno);
    h.discovered = local(2024, 6, 13, 14, 0);
    EXPECT_EQ(data::saveHandling(db(), h), data::HandlingSave::Saved);
    return recno;
  }
  std::unique_ptr<app::MainWindow> window_;
  WarsawTime warsaw;
};

const QString kQuiet = QStringLiteral("Nic nie wymaga dziś uwagi.");
const QString kBreach = QStringLiteral(
    "Zgłoszenie naruszenia „Utrata laptopa” z 13.06.2024 organowi nadzorczemu: zostało 50 godz. (termin 16.06.2024 "
    "14:00)");
const QString kAuthorization = QStringLiteral("Upoważnienie „Nowak Anna” wygasa 21.06.2024 (za 7 dni)");

TEST_F(AttentionTest, TheListFollowsThisProgramAndAnotherWorkstation) {
  EXPECT_TRUE(shows({kQuiet})) << lines().join('\n').toStdString();
  breachDiscoveredYesterday();
  add("RUP", {{"NAZWISKO", Value("Nowak")}, {"IMIE", Value("Anna")}, {"UP_DO", Value(Date::fromYmd(2024, 6, 21))}});
  EXPECT_TRUE(shows({kBreach, kAuthorization})) << lines().join('\n').toStdString();

  // Another workstation notifies the breach: the clock stops, the line goes.
  OtherWriter other(databaseArguments());
  const std::string notifiedAt = std::to_string(local(2024, 6, 14, 11, 0).time_since_epoch().count());
  ASSERT_EQ(other.send("notify 1 " + notifiedAt), "ok");
  EXPECT_TRUE(shows({kAuthorization})) << lines().join('\n').toStdString();
  // It deletes the authorization: nothing is left to do.
  ASSERT_EQ(other.send("delete RUP 1"), "ok");
  EXPECT_TRUE(shows({kQuiet})) << lines().join('\n').toStdString();
}

TEST_F(AttentionTest, ALineOpensItsRecordAndASaveThereIsFollowed) {
  breachDiscoveredYesterday();
  ASSERT_TRUE(shows({kBreach}));
  QListWidget* list = main().attention()->list();
  // The breach's line opens its register with the breach highlighted and
  // its handling window; notified there, the line goes.
  modal.next([](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Obsługa naruszenia"));
    toggle(child<QWidget>(d, QStringLiteral("zgloszono")));
    enter(child<QLineEdit>(child<QWidget>(d, QStringLiteral("zgloszonoKiedy"))), "14.06.2024 11:30");
    save(qobject_cast<QDialog*>(d));
  });
  list->setCurrentRow(0);
  emit list->itemActivated(list->item(0));
  EXPECT_TRUE(shows({kQuiet})) << lines().join('\n').toStdString();
  EXPECT_TRUE(data::readHandling(db(), 1).notified);
  // The quiet line opens nothing.
  emit list->itemActivated(list->item(0));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Requests of persons not answered: one past its due date comes before the
// breach, in red; one deleted by another workstation and one answered here
// go from the list; a request's line opens the requests register on it.
TEST_F(AttentionTest, OpenRequestsAreListedOverdueFirstAndGoWhenAnswered) {
  const auto request = [&](const char* person, Date due) {
    return add("RZO", {{"DATA", Value(addMonths(due, -1))},
                       {"OSOBA", Value(person)},
                       {"RODZAJ", Value("dostęp")},
                       {"TERMIN", Value(due)}});
  };
  const long long late = request("Jan Kowalski", Date::fromYmd(2024, 6, 10));
  request("Zofia Wiśniewska", Date::fromYmd(2024, 7, 1));
  breachDiscoveredYesterday();
  const QString overdue =
      QStringLiteral("Żądanie „Jan Kowalski, dostęp”: termin odpowiedzi minął 10.06.2024 (4 dni temu)");
  const QString open = QStringLiteral("Żądanie „Zofia Wiśniewska, dostęp”: odpowiedź do 01.07.2024 (zostało 17 dni)");
  ASSERT_TRUE(shows({overdue, kBreach, open})) << lines().join('\n').toStdString();
  QListWidget* list = main().attention()->list();
  EXPECT_EQ(list->item(0)->foreground().color(), QColor(176, 0, 0));
  EXPECT_NE(list->item(2)->foreground().color(), QColor(176, 0, 0));

  OtherWriter other(databaseArguments());
  ASSERT_EQ(other.send("delete RZO 2"), "ok");
  EXPECT_TRUE(shows({overdue, kBreach})) << lines().join('\n').toStdString();

  // The line opens the request's form; the answer's date given there, the
  // line goes.
  modal.next([](QWidget* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Edycja żądania osoby, której dane dotyczą"));
    const auto c = controlsOf(d);
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(shown(c[1]), QStringLiteral("Jan Kowalski"));
    enter(c[13], QStringLiteral("14062024"));
    save(qobject_cast<QDialog*>(d));
  });
  list->setCurrentRow(0);
  emit list->itemActivated(list->item(0));
  EXPECT_TRUE(shows({kBreach})) << lines().join('\n').toStdString();
  EXPECT_EQ(query("SELECT CAST(DATA_ODP AS TEXT) FROM RZO WHERE RECNO = " + std::to_string(late)), "2024-06-14");
}

// A notification whose deadline is near is marked as a late one is, in red;
// one further off is not.
TEST_F(AttentionTest, ANotificationWhoseDeadlineIsNearIsMarkedAsALateOne) {
  breachDiscoveredYesterday();  // due 16.06.2024 14:00
  const QColor red(176, 0, 0);
  struct Case {
    Instant now;
    const char* left;
    bool marked;
  };
  const Case cases[] = {
      {local(2024, 6, 14, 12, 0), "zostało 50 godz.", false},     {local(2024, 6, 16, 1, 0), "zostało 13 godz.", false},
      {local(2024, 6, 16, 2, 0), "zostało 12 godz.", true},       {local(2024, 6, 16, 13, 30), "zostało 30 min", true},
      {local(2024, 6, 16, 15, 0), "po terminie o 1 godz.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    setNow(c.now);
    data::noteHostTablesChanged();  // the list reads the clocks again now, not in a minute
    const QString line = QStringLiteral("Zgłoszenie naruszenia „Utrata laptopa” z 13.06.2024 organowi nadzorczemu: ") +
                         QString::fromUtf8(c.left) + QStringLiteral(" (termin 16.06.2024 14:00)");
    ASSERT_TRUE(shows({line})) << lines().join('\n').toStdString();
    EXPECT_EQ(main().attention()->list()->item(0)->foreground().color() == red, c.marked);
  }
}

// "Kartoteki › Administrator danych": a wrong NIP is refused where it is
// typed; a save over another user's is refused and shows theirs.
TEST_F(AttentionTest, TheControllersDataAreCheckedAndNotSavedOverAnotherUsers) {
  app::ControllerDialog dialog(db(), &mainWindow());
  enter(child<QWidget>(&dialog, QStringLiteral("nazwa")), "Biuro Żuraw");
  enter(child<QWidget>(&dialog, QStringLiteral("nip")), "5260001247");
  EXPECT_FALSE(dialog.save());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), data::nipProblem("5260001247"));
  enter(child<QWidget>(&dialog, QStringLiteral("nip")), "526-000-12-46");
  ASSERT_TRUE(dialog.save());
  EXPECT_EQ(data::readController(*otherUser()).nip, "526-000-12-46");
  {
    auto other = otherUser();
    data::Controller theirs = data::readController(*other);
    theirs.contact = "Anna Nowak";
    ASSERT_TRUE(data::saveController(*other, theirs));
  }
  enter(child<QWidget>(&dialog, QStringLiteral("regon")), "012345675");
  EXPECT_FALSE(dialog.save());
  EXPECT_NE(messages.back().find("inny użytkownik"), std::string::npos);
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(child<QWidget>(&dialog, QStringLiteral("kontakt")))->toPlainText(),
            QStringLiteral("Anna Nowak"));
  EXPECT_EQ(data::readController(db()).regon, "");
}

}  // namespace
}  // namespace rodo::test
