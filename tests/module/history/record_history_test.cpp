// Historia (F9) from each of the four registers and from each record form:
// the highlighted or edited record's entries, newest first, when in local
// time, who, and what changed from what to what under the form's labels;
// Enter shows an entry whole, Esc closes; a new record in a form has none.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include "history_fixture.h"
#include "rodo/app/controller_dialog.h"
#include "param_name.h"
#include "rodo/data/breach_handling.h"
#include "rodo/data/history.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

namespace h = rodo::data::history;

struct RegisterCase {
  const char* name;
  const char* classFunction;
  const char* table;
  Fields fields;  // the record as first written
  const char* field;
  const char* label;  // the form's label of `field`
  const char* before;
  const char* after;
};

const RegisterCase kRegisters[] = {
    {"activities",
     "REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH",
     "RCP",
     {{"NAZWA", Value("Kadry i płace")}, {"CEL", Value("Wypłata wynagrodzeń")}},
     "CEL",
     "Cel przetwarzania",
     "Wypłata wynagrodzeń",
     "Wypłata wynagrodzeń i premii"},
    {"authorizations",
     "REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH",
     "RUP",
     {{"NAZWISKO", Value("Kowalska")}, {"IMIE", Value("Anna")}},
     "STANOWISKO",
     "Stanowisko",
     "(puste)",
     "Księgowa"},
    {"breaches",
     "REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH",
     "RNP",
     {{"DATA", Value(Date::fromYmd(2024, 6, 13))}, {"RODZAJ", Value("Utrata laptopa")}},
     "RODZAJ",
     "Rodzaj naruszenia",
     "Utrata laptopa",
     "Kradzież laptopa"},
    {"consents",
     "REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH",
     "RZP",
     {{"NAZWISKO", Value("Nowak")}, {"IMIE", Value("Jan")}, {"DATA", Value(Date::fromYmd(2024, 6, 1))}},
     "NAZWISKO",
     "Nazwisko",
     "Nowak",
     "Nowak-Zielińska"},
};

void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.name; }

class RecordHistory : public HistoryTest, public testing::WithParamInterface<RegisterCase> {
 protected:
  // Two records, the second changed a day later; the second is highlighted.
  long long prepare() {
    const RegisterCase& c = GetParam();
    add(c.table, c.fields);  // another record, whose entries must not show
    const long long recno = add(c.table, c.fields);
    setNow(local(2024, 6, 15, 9, 30));
    change(c.table, recno, {{c.field, Value(std::string(c.after))}});
    open(c.classFunction);
    ui::highlightRecord(reg, recno);
    return recno;
  }
  // What the window of the record shows, checked whole.
  void expectEntries(QDialog* d, long long recno) {
    const RegisterCase& c = GetParam();
    EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("Historia rekordu nr %1").arg(recno)))
        << d->windowTitle().toStdString();
    const std::vector<QStringList> rows = rowsOf(d);
    ASSERT_EQ(rows.size(), 2u);
    // Newest first: the change, then the new record.
    EXPECT_EQ(columnOf(d, QStringLiteral("Kiedy")),
              QStringList({QStringLiteral("15.06.2024 09:30"), QStringLiteral("14.06.2024 12:00")}));
    EXPECT_EQ(columnOf(d, QStringLiteral("Zmiana")), QStringList({QString::fromUtf8(h::describe(h::Kind::Save)),
                                                                  QString::fromUtf8(h::describe(h::Kind::New))}));
    const QStringList what = columnOf(d, QStringLiteral("Co zmieniono"));
    EXPECT_EQ(what[0], QStringLiteral("%1: %2 → %3").arg(c.label, c.before, c.after));
    const std::string who = h::ofRecord(db(), c.table, recno).at(0).who;
    EXPECT_FALSE(who.empty());
    EXPECT_EQ(columnOf(d, QStringLiteral("Kto")),
              QStringList({QString::fromStdString(who), QString::fromStdString(who)}));
    // The new record's values under the form's labels, never field names.
    EXPECT_FALSE(what[1].contains(QString::fromLatin1(c.field) + ":")) << what[1].toStdString();
  }
};

TEST_P(RecordHistory, F9InTheRegisterShowsTheHighlightedRecordsEntriesAndEscClosesIt) {
  const long long recno = prepare();
  bool shown = false;
  inHistory(Qt::Key_F9, Qt::NoModifier, [&](QDialog* d) {
    expectEntries(d, recno);
    // Enter on an entry shows it whole.
    modal.next([&](QWidget* entry) {
      auto* text = child<QPlainTextEdit>(entry, QStringLiteral("tresc"));
      ASSERT_NE(text, nullptr);
      EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8(GetParam().after)))
          << text->toPlainText().toStdString();
      shown = true;
      QTest::keyClick(entry, Qt::Key_Escape);
    });
    QTest::keyClick(entryList(d), Qt::Key_Return);
    EXPECT_TRUE(d->isVisible()) << "Enter closed the history";
    QTest::keyClick(entryList(d), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible()) << "Esc left the history open";
  });
  EXPECT_TRUE(shown);
}

TEST_P(RecordHistory, F9InTheFormShowsTheEditedRecordsEntries) {
  const long long recno = prepare();
  bool seen = false;
  press(Qt::Key_F4, [&](QDialog* form) {
    modal.next([&](QWidget* d) {
      expectEntries(qobject_cast<QDialog*>(d), recno);
      seen = true;
      QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::keyClick(form, Qt::Key_F9);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form, Qt::Key_Escape);
  });
  EXPECT_TRUE(seen);
}

TEST_P(RecordHistory, ANewRecordInTheFormHasNoHistoryYet) {
  open(GetParam().classFunction);
  press(Qt::Key_F2, [&](QDialog* form) {
    QTest::keyClick(form, Qt::Key_F9);
    QTest::keyClick(form, Qt::Key_Escape);
  });
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("nie ma jeszcze historii"), std::string::npos) << messages.back();
}

INSTANTIATE_TEST_SUITE_P(EveryRegister, RecordHistory, testing::ValuesIn(kRegisters), ByName());

// "Administrator danych": F9 shows the saves of the controller's data as a
// record's history, under the window's labels.
TEST_F(HistoryTest, F9InTheControllersWindowShowsTheSavesOfItsData) {
  app::ControllerDialog dialog(db(), nullptr);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  enter(child<QWidget>(&dialog, QStringLiteral("nazwa")), "Biuro Żuraw");
  ASSERT_TRUE(dialog.save());
  enter(child<QWidget>(&dialog, QStringLiteral("nip")), "526-000-12-46");
  ASSERT_TRUE(dialog.save());
  bool shown = false;
  modal.next([&](QWidget* w) {
    shown = true;
    EXPECT_EQ(columnOf(w, QStringLiteral("Zmiana")), QStringList({QString::fromUtf8(h::describe(h::Kind::Save)),
                                                                  QString::fromUtf8(h::describe(h::Kind::New))}));
    EXPECT_EQ(columnOf(w, QStringLiteral("Co zmieniono")),
              QStringList({QStringLiteral("NIP: (puste) → 526-000-12-46"),
                           QStringLiteral("Nazwa administratora: Biuro Żuraw")}));
    QTest::keyClick(entryList(w), Qt::Key_Escape);
  });
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
  EXPECT_TRUE(shown) << "F9 opened no history" << (messages.empty() ? std::string() : ": " + messages.back());
}

// A save of a breach's handling shows in the breach's history as an entry of
// its own, its fields under the handling window's names, old and new.
TEST_F(HistoryTest, ABreachsHistoryShowsTheSavesOfItsHandling) {
  const long long recno = add("RNP", {{"DATA", Value(Date::fromYmd(2024, 6, 13))}, {"RODZAJ", Value("Utrata laptopa")},
                                      {"OB_NAD", Value(true)}});
  rodo::data::BreachHandling handling = rodo::data::readHandling(db(), recno);
  setNow(local(2024, 6, 14, 8, 0));
  handling.discovered = local(2024, 6, 13, 14, 0);
  ASSERT_EQ(rodo::data::saveHandling(db(), handling), rodo::data::HandlingSave::Saved);
  setNow(local(2024, 6, 14, 9, 0));
  handling.discovered = local(2024, 6, 12, 18, 0);
  ASSERT_EQ(rodo::data::saveHandling(db(), handling), rodo::data::HandlingSave::Saved);
  open(kBreaches);
  ui::highlightRecord(reg, recno);
  inHistory(Qt::Key_F9, Qt::NoModifier, [&](QDialog* d) {
    const QString handled = QString::fromUtf8(h::describe(h::Kind::Handling));
    EXPECT_EQ(columnOf(d, QStringLiteral("Zmiana")),
              QStringList({handled, handled, QString::fromUtf8(h::describe(h::Kind::New))}));
    const QStringList what = columnOf(d, QStringLiteral("Co zmieniono"));
    ASSERT_EQ(what.size(), 3);
    EXPECT_EQ(what[0], QStringLiteral("Wykrycie naruszenia: 13.06.2024 14:00 → 12.06.2024 18:00"));
    EXPECT_EQ(what[1], QStringLiteral("Wykrycie naruszenia: 13.06.2024 14:00"));
    QTest::keyClick(entryList(d), Qt::Key_Escape);
  });
}

}  // namespace
}  // namespace rodo::test
