/*
 * Drives the register window and its form by real key presses and mouse clicks, and checks the
 * outcome against the file through a second connection. openRegister comes first, as it sets the
 * window and view that the other window helpers use. press and clickButton leave a callback with
 * the modal driver before they send their event, and the callback works on the form while it is
 * open. Controls are found by position, so the three name tables below tie each control to its
 * field.
 */
#include "activity_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "rodo/ui/ui.h"

namespace rodo::test {

// fillByKeys and shownFields pair kFields[i] with pole[i], so moving an entry would type a value
// into another field's control.
const char* const kFields[14] = {"NAZWA",  "CEL",     "PRZE_OD", "PRZE_DO", "KAT_OSOB", "KAT_DANYCH", "ZRODLO",
                                 "P_USUN", "WSP_ADM", "POD_PRZ", "KAT_ODB", "SYSTEM",   "OPIS_T",     "DPIA"};

// Entry i belongs to the box pole[14 + i]. The texts are compared whole with the pieces of
// PODSTAWA, so spacing and dots must match what is stored.
const char* const kBases[16] = {
    "art. 6 ust. 1 lit. a", "art. 6 ust. 1 lit. b", "art. 6 ust. 1 lit. c", "art. 6 ust. 1 lit. d",
    "art. 6 ust. 1 lit. e", "art. 6 ust. 1 lit. f", "art. 9 ust. 2 lit. a", "art. 9 ust. 2 lit. b",
    "art. 9 ust. 2 lit. c", "art. 9 ust. 2 lit. d", "art. 9 ust. 2 lit. e", "art. 9 ust. 2 lit. f",
    "art. 9 ust. 2 lit. g", "art. 9 ust. 2 lit. h", "art. 9 ust. 2 lit. i", "art. 9 ust. 2 lit. j"};
const char* const kSecondFields[3] = {"PODST_UW", "PRZEKAZ", "PRZ_ZABEZ"};

namespace {

// The bases a stored PODSTAWA names.
bool names(const std::string& stored, const char* basis) {
  // Whole pieces are compared, not substrings. "art. 6 ust. 1 lit. b, art. 6 ust. 1 lit. c" gives
  // two, the second with a leading blank that trimmed() drops.
  const QStringList items = QString::fromStdString(stored).split(QLatin1Char(','));
  for (const QString& i : items)
    if (i.trimmed() == QString::fromUtf8(basis)) return true;
  return false;
}

}  // namespace

// Holds all 18 fields, because fillByKeys reads them with at(), which throws on a missing key.
// PODSTAWA lists its bases in kBases order, and PRZ_ZABEZ has a line break so that Enter is typed
// too.
Activity sampleActivity(const std::string& name) {
  return {
      {"NAZWA", Value(name)},
      {"CEL", Value("Rozliczanie wynagrodzeń i składek")},
      {"PRZE_OD", Value(Date::fromYmd(2023, 2, 1))},
      {"PRZE_DO", Value(Date::fromYmd(2028, 12, 31))},
      {"KAT_OSOB", Value("Pracownicy i zleceniobiorcy")},
      {"KAT_DANYCH", Value("Imię, nazwisko, PESEL, rachunek")},
      {"ZRODLO", Value("Od osoby, której dane dotyczą")},
      {"P_USUN", Value("5 lat po ustaniu zatrudnienia")},
      {"WSP_ADM", Value("Żuraw sp. z o.o.")},
      {"POD_PRZ", Value("Biuro Rachunkowe Łukasz Gęślak")},
      {"KAT_ODB", Value("ZUS, urząd skarbowy, bank")},
      {"SYSTEM", Value("Płace i kadry")},
      {"OPIS_T", Value("Szyfrowanie dysków, kopie zapasowe")},
      {"DPIA", Value("Nie wymaga oceny skutków")},
      {"PODSTAWA", Value("art. 6 ust. 1 lit. b, art. 6 ust. 1 lit. c, art. 9 ust. 2 lit. b")},
      {"PODST_UW", Value("Kodeks pracy, ustawa o systemie ubezpieczeń społecznych")},
      {"PRZEKAZ", Value("Chmura Żółta Ltd., Stany Zjednoczone")},
      {"PRZ_ZABEZ", Value("Standardowe klauzule umowne\nszyfrowanie w spoczynku")},
  };
}

long long Activities::addActivity(const Activity& activity) {
  data::Database& d = db();
  // The area current on entry is selected again at the end, unless its number is 0 or the area is
  // gone.
  const int before = d.currentNumber();
  data::WorkArea& area = d.open("RCP");
  const long long record = area.append();
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(d.tryLock("RCP", record));
  for (const auto& [field, value] : activity) area.setField(field, value);
  d.unlock("RCP", record);
  d.close(area.number());
  if (before != 0 && d.area(before)) d.select(before);
  return record;
}

Activity Activities::stored(long long record) const {
  // Kept in a local so that the second connection outlives the reference to its work area.
  auto other = otherUser();
  data::WorkArea& area = other->open("RCP");
  area.goTo(record);
  Activity a;
  if (area.atEnd()) return a;
  // The same 18 keys as sampleActivity, so a test can compare whole maps with ==.
  for (const char* f : kFields) a[f] = area.field(f);
  a["PODSTAWA"] = area.field("PODSTAWA");
  for (const char* f : kSecondFields) a[f] = area.field(f);
  return a;
}

long long Activities::storedCount() const { return otherUser()->open("RCP").count(); }

void Activities::openRegister() {
  reg = classOf("REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH").send("new", ui::wrapArea(&mainWindow()));
  ASSERT_TRUE(reg.isObject());
  window = ui::windowOf(reg);
  ASSERT_NE(window, nullptr);
  view = window->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

long long Activities::rows() const { return view->model()->rowCount(); }

void Activities::highlight(int row) { view->setCurrentIndex(view->model()->index(row, 0)); }

// The view knows only row positions; the register's own work area turns the position into a record
// number. 0 means that the area is no longer there.
long long Activities::highlighted() const {
  data::WorkArea* area = ui::database().area(static_cast<int>(reg.get("WorkSpace").asInt()));
  return area ? area->recnoAt(view->currentIndex().row()) : 0;
}

// Must be called before the event that opens the dialog. The callback is captured by value because
// it runs after this function has returned.
void Activities::expectForm(std::function<void(QDialog*)> inForm) {
  modal.next([inForm](QWidget* w) {
    auto* dialog = qobject_cast<QDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    inForm(dialog);
  });
}

void Activities::press(Qt::Key key, std::function<void(QDialog*)> inForm) {
  if (inForm) expectForm(std::move(inForm));
  // Keys reach the window's shortcuts once it is active; they come to the
  // focused control, the browser.
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* target = QApplication::focusWidget();
  // Without a focused control in this window the key goes to the window itself.
  if (!target || target->window() != window) target = window;
  QTest::keyClick(target, key);
}

void Activities::clickButton(const QString& caption, std::function<void(QDialog*)> inForm) {
  QPushButton* button = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == caption) button = b;
  // Checked before the callback is registered, so a missing button leaves none waiting for a later
  // dialog.
  ASSERT_NE(button, nullptr) << caption.toStdString();
  if (inForm) expectForm(std::move(inForm));
  QTest::mouseClick(button, Qt::LeftButton);
}

QString Activities::shown(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText();
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  return {};
}

// Types a text by keys; a line break is the Enter key.
void typeText(QWidget* target, const QString& text) {
  // "a\nb" is typed as a, Enter, b; a text without a break gets no Enter.
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(target, Qt::Key_Return);
    ModalDriver::type(target, lines[i]);
  }
}

void Activities::retype(QWidget* control, const QString& text) {
  QWidget* target = control;
  // An editable combo box takes its text in the inner line, so the keys go there.
  if (auto* combo = qobject_cast<QComboBox*>(control)) target = combo->lineEdit();
  target->setFocus(Qt::TabFocusReason);
  QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
  // Typing replaces the selection, but an empty text types nothing, so the selection has to be
  // deleted.
  if (text.isEmpty())
    QTest::keyClick(target, Qt::Key_Delete);
  else
    typeText(target, text);
}

QString Activities::typed(const Value& value) {
  if (value.isDate()) {
    // The date box takes the digits; its mask supplies the dots.
    QString digits = QString::fromStdString(value.asDate().display());
    // 1 February 2023 is displayed as 01.02.2023 and typed as 01022023.
    return digits.remove(QLatin1Char('.'));
  }
  return QString::fromStdString(value.toText());
}

std::map<std::string, std::string> Activities::shownFields(QDialog* form) {
  const std::vector<QWidget*> pole = controlsOf(form);
  std::map<std::string, std::string> out;
  // An unexpected number of controls gives an empty map, which then differs from any filled
  // activity.
  if (pole.size() != kFormControls) return out;
  for (std::size_t i = 0; i < 14; ++i) out[kFields[i]] = shown(pole[i]).toStdString();
  std::string bases;
  for (std::size_t i = 0; i < 16; ++i) {
    auto* box = qobject_cast<QAbstractButton*>(pole[14 + i]);
    if (box && box->isChecked()) bases += (bases.empty() ? "" : ", ") + std::string(kBases[i]);
  }
  out["PODSTAWA"] = bases;
  for (std::size_t i = 0; i < 3; ++i) out[kSecondFields[i]] = shown(pole[30 + i]).toStdString();
  return out;
}

std::map<std::string, std::string> Activities::asTexts(const Activity& activity) {
  std::map<std::string, std::string> out;
  for (const auto& [field, value] : activity) out[field] = value.toText();
  return out;
}

// Needs the focus in the first control. Each turn checks that Tab has reached the expected
// control, so a wrong tab order stops the filling there.
void Activities::fillByKeys(QDialog* form, const Activity& activity) {
  const std::vector<QWidget*> pole = controlsOf(form);
  ASSERT_EQ(pole.size(), kFormControls);
  for (std::size_t i = 0; i < pole.size(); ++i) {
    QWidget* focused = QApplication::focusWidget();
    // The focus is where Tab brought it: on the control, or inside it (the
    // line of a client picker).
    ASSERT_TRUE(focused == pole[i] || pole[i]->isAncestorOf(focused)) << "control " << i + 1;
    // Indexes 0 to 13 are kFields, 14 to 29 the boxes and 30 to 32 kSecondFields; i = 17 is
    // kBases[3].
    if (i >= 14 && i < 30) {
      auto* box = qobject_cast<QAbstractButton*>(focused);
      ASSERT_NE(box, nullptr) << "control " << i + 1;
      // Space toggles, so it is pressed only when the box differs from the activity; this also
      // works on a form already filled.
      if (box->isChecked() != names(activity.at("PODSTAWA").toText(), kBases[i - 14]))
        QTest::keyClick(box, Qt::Key_Space);
      QTest::keyClick(focused, Qt::Key_Tab);
      continue;
    }
    const Value& value = activity.at(i < 14 ? kFields[i] : kSecondFields[i - 30]);
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    if (value.isDate() && value.asDate().isEmpty())
      QTest::keyClick(focused, Qt::Key_Delete);
    else
      typeText(focused, typed(value));
    QTest::keyClick(focused, Qt::Key_Tab);
  }
}

void Activities::save(QDialog* form) { ModalDriver::click(form, QStringLiteral("Zapisz")); }

// Ends the dialog directly, which lets a test get out of a form whose save was refused.
void Activities::cancel(QDialog* form) { form->done(QDialog::Rejected); }

}  // namespace rodo::test
