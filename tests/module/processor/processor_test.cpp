// The register of the categories of processing the office does as a
// processor (table RKP): the controller picked from the client register with
// the keys, what the form requires, several categories for one client, the
// delete question, the filters and the printout.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "register_driver.h"

namespace rodo::test {
namespace {

constexpr const char* kRegister = "REJESTRKATEGORIICZYNNOSCIPRZETWARZANIA";
// Positions in the list controlsOf() returns. fill() checks that there are eight controls before
// using them, so a field added to the form fails there.
constexpr std::size_t kAdmin = 0, kOd = 1, kDo = 2, kKategorie = 3, kPodproc = 4, kPrzekaz = 5, kOpis = 6, kUwagi = 7;

// Opens the register with two clients to pick from. row() and count() read the table directly, so
// the tests check what was stored apart from what the browser shows.
class Processor : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    add("KLIENCI", {{"NAZWA", Value("Abakus s.c.")}});
    add("KLIENCI", {{"NAZWA", Value("Żuraw sp. z o.o.")}});
    open(kRegister);
  }
  std::string row(long long record) const {
    // In SQL one NULL operand makes the whole || chain NULL, so the end date, which may be unset,
    // is replaced by the word NULL.
    return query(
        "SELECT ADMIN||'|'||CAST(UM_OD AS TEXT)||'|'||coalesce(CAST(UM_DO AS TEXT),'NULL')||'|'||"
        "KATEGORIE||'|'||PODPROC||'|'||PRZEKAZ||'|'||OPIS_T||'|'||UWAGI FROM RKP WHERE RECNO=" +
        std::to_string(record));
  }
  long long count() const { return std::stoll(query("SELECT count(*) FROM RKP")); }
  // Chooses the client from the picker's list with the arrow keys.
  static void pick(QWidget* control, const QString& client) {
    auto* combo = qobject_cast<QComboBox*>(control);
    ASSERT_NE(combo, nullptr);
    // Checked before any key is pressed, so a client absent from the list is reported as such and
    // not as a failed selection.
    ASSERT_GE(combo->findText(client), 0) << "not in the client register's list";
    combo->setFocus(Qt::TabFocusReason);
    // Stops after count() + 1 presses at the latest: a client the arrows cannot reach fails the
    // check below instead of looping forever.
    for (int i = 0; i <= combo->count() && combo->currentText() != client; ++i) QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), client);
  }
  static void fill(QDialog* d) {
    const auto c = controlsOf(d);
    // A fatal assertion leaves only this helper; the calling test carries on with the form
    // unfilled.
    ASSERT_EQ(c.size(), 8u);
    pick(c[kAdmin], QStringLiteral("Żuraw sp. z o.o."));
    // Typed day first without dots: 01022024 is stored as 2024-02-01 and displayed as 01.02.2024.
    enter(c[kOd], QStringLiteral("01022024"));
    enter(c[kKategorie], QStringLiteral("Prowadzenie ksiąg rachunkowych, kadry i płace"));
    enter(c[kPodproc], QStringLiteral("Hosting Łódź sp. z o.o."));
    enter(c[kPrzekaz], QStringLiteral("Nie przekazuje się"));
    enter(c[kOpis], QStringLiteral("Szyfrowanie, kopie zapasowe"));
    enter(c[kUwagi], QStringLiteral("Umowa na czas nieokreślony"));
  }
};

// What row() answers after fill(): the third part is NULL because fill() leaves kDo untouched.
constexpr const char* kStored =
    "Żuraw sp. z o.o.|2024-02-01|NULL|Prowadzenie ksiąg rachunkowych, kadry i płace|Hosting Łódź sp. z "
    "o.o.|Nie przekazuje się|Szyfrowanie, kopie zapasowe|Umowa na czas nieokreślony";

TEST_F(Processor, TheBookkeepingOfAClientPickedFromTheClientRegisterIsStored) {
  press(Qt::Key_F2, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nowa kategoria czynności przetwarzania"));
    fill(d);
    save(d);
    EXPECT_FALSE(d->isVisible());
    // Closes a dialog that a failed save left open, so it does not stay in the way of the later
    // steps.
    if (d->isVisible()) d->reject();
  });
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(row(1), kStored);
  // A second category for the same client: cloned and saved as it is.
  press(Qt::Key_F3, [](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Klonowanie kategorii czynności przetwarzania"));
    save(d);
    EXPECT_FALSE(d->isVisible());
    if (d->isVisible()) d->reject();
  });
  EXPECT_EQ(count(), 2);
  // The clone must equal the first record in every field row() reads, and two records for one
  // client must be accepted.
  EXPECT_EQ(row(2), kStored);
  EXPECT_EQ(cell(0, 0), QStringLiteral("Żuraw sp. z o.o."));
  EXPECT_EQ(cell(0, 1), QStringLiteral("01.02.2024"));
}

struct MissingCase {
  std::size_t control;
  const char* message;
};

// Each case fills the whole form and then empties one control, so the expected message can come
// only from that field. The form must stay open and nothing may be stored.
TEST_F(Processor, TheControllerTheCategoriesAndTheSecurityMeasuresAreRequired) {
  const MissingCase cases[] = {
      {kAdmin, "Pole administratora nie zostało wypełnione"},
      {kKategorie, "Pole kategorii przetwarzania nie zostało wypełnione"},
      {kOpis, "Pole opisu środków bezpieczeństwa nie zostało wypełnione"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.message);
    // The list is compared whole below, so a message from the previous case would break the match.
    messages.clear();
    press(Qt::Key_F2, [&](QDialog* d) {
      fill(d);
      const auto pole = controlsOf(d);
      if (c.control == kAdmin) {
        auto* combo = qobject_cast<QComboBox*>(pole[kAdmin]);
        // The controller is a combo box, so its text is deleted in its inner line edit; the other
        // controls are emptied through enter().
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
      } else {
        enter(pole[c.control], QString());
      }
      save(d);
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(messages, std::vector<std::string>{c.message});
      d->reject();
    });
    EXPECT_EQ(count(), 0);
  }
}

TEST_F(Processor, F8AsksAboutTheControllerAndTheFiltersFollowTheContractsEnd) {
  // This contract ended on 31.01.2024 and the next one has no end date, so the filter must leave a
  // single row, the second record added.
  add("RKP", {{"ADMIN", Value("Abakus s.c.")}, {"UM_DO", Value(Date::fromYmd(2024, 1, 31))}});
  add("RKP", {{"ADMIN", Value("Żuraw sp. z o.o.")}});
  QToolButton* inForce = nullptr;
  for (QToolButton* b : window->findChildren<QToolButton*>())
    if (b->text() == QStringLiteral("Umowy w mocy")) inForce = b;
  ASSERT_NE(inForce, nullptr);
  QTest::mouseClick(inForce, Qt::LeftButton);
  ASSERT_EQ(view->model()->rowCount(), 1);
  EXPECT_EQ(cell(0, 0), QStringLiteral("Żuraw sp. z o.o."));
  // The reply is set before the key press because the question is asked while F8 is being handled.
  answer(true);
  press(Qt::Key_F8);
  EXPECT_EQ(questions,
            std::vector<std::string>{
                "Czy jesteś pewien, że chcesz usunąć kategorię przetwarzania dla administratora Żuraw sp. z o.o.?"});
  EXPECT_EQ(count(), 1);
  // Abakus was added first and is hidden by the filter; its survival shows that F8 deleted the
  // visible row and not the table's first record.
  EXPECT_EQ(query("SELECT ADMIN FROM RKP"), "Abakus s.c.");
}

TEST_F(Processor, F5PrintsTheRegisterInLandscapeWithItsValues) {
  if (!canReadPrintouts()) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) read the printouts";
  // UM_DO is left out here, so the register is printed with an open-ended contract.
  add("RKP", {{"ADMIN", Value("Żuraw sp. z o.o.")},
              {"UM_OD", Value(Date::fromYmd(2024, 2, 1))},
              {"KATEGORIE", Value("Kadry i płace")},
              {"PODPROC", Value("Hosting Łódź")}});
  const Printout out = printed(folder(), [&] { press(Qt::Key_F5); });
  ASSERT_TRUE(out.made) << out.error;
  EXPECT_TRUE(out.landscape);
  // Mixes headings with stored values; 01.02.2024 is the start date given above, in its display
  // form.
  for (const char* s : {"Rejestr kategorii czynności przetwarzania", "Administrator (klient)", "Żuraw sp. z o.o.",
                        "01.02.2024", "Kadry i płace", "Hosting Łódź", "Podmioty podprzetwarzające"})
    EXPECT_TRUE(out.text.contains(QString::fromUtf8(s))) << s << "\n" << out.text.toStdString();
}

}  // namespace
}  // namespace rodo::test
