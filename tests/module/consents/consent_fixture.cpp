/*
 * Drives the plugin's windows from test code and checks the outcome in the database. Tests seed
 * rows through the session's own data layer and read results back through a second user's
 * connection, so a check sees stored data and not what a form shows. A modal dialog blocks the
 * call that opens it, so a handler is queued on `modal` first and the key or click follows; the
 * handler works inside the dialog and closes it if still open. openRegister sets `window` and
 * `view`, which keys and highlights then need.
 */
#include "consent_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <chrono>

#include "rodo/ui/ui.h"

namespace rodo::test {

// Each real function is looked up before its wrapper is announced, so the wrapper forwards to the
// captured original and not to itself. The wrapper also captures `this`, so it must not be called
// once the spy is gone; the destructor announces the originals again for that reason.
FunctionSpy::FunctionSpy(std::vector<std::string> names) {
  for (const std::string& name : names) {
    Function real = announced(name);
    EXPECT_TRUE(static_cast<bool>(real)) << name << " is not announced";
    real_.emplace_back(name, real);
    announce(name, [this, name, real](Args args) {
      // Arguments that are not text leave no trace: a call with 7 and "DATA_W" is noted as the
      // name and DATA_W alone.
      std::string call = name;
      for (const Value& a : args)
        if (a.isText()) call += " " + a.asText();
      calls.push_back(call);
      return real(args);
    });
  }
}

FunctionSpy::~FunctionSpy() {
  for (const auto& [name, real] : real_) announce(name, real);
}

int FunctionSpy::count(const std::string& name) const {
  int n = 0;
  // The blank after the name keeps longer names apart: FIELDGET matches "FIELDGET" and "FIELDGET
  // DATA_W" but not "FIELDGETX DATA_W".
  for (const std::string& c : calls)
    if (c == name || c.rfind(name + " ", 0) == 0) ++n;
  return n;
}

Consents::Consents() {
  // A consent locked by another user is given up quickly in the tests.
  openOptions.forceLockWait = std::chrono::milliseconds(300);
}

void Consents::TearDown() {
  if (window) window->close();
  // The register, the picker and its window are let go before the base class's own teardown runs,
  // so the fixture holds none of them by then.
  reg = Value();
  picker_ = Value();
  pickerWindow_.reset();
  ModuleTest::TearDown();
}

long long Consents::add(const std::string& table, const Fields& fields) {
  data::Database& d = db();
  // The number is kept so that the caller's work area can be selected again at the end. Zero
  // counts as no area, and an area that no longer exists is left alone.
  const int before = d.currentNumber();
  data::WorkArea& area = d.open(table);
  const long long record = area.append();
  EXPECT_TRUE(d.tryLock(table, record));
  for (const auto& [field, value] : fields) area.setField(field, value);
  d.unlock(table, record);
  d.close(area.number());
  if (before != 0 && d.area(before)) d.select(before);
  return record;
}

long long Consents::addConsent(const Consent& c) {
  return add("RZP", {{"DATA", Value(c.given)},
                     {"NAZWISKO", Value(c.surname)},
                     {"IMIE", Value(c.firstName)},
                     {"ZRODLO", Value(c.source)},
                     {"ZGODA", Value(c.kind)},
                     {"DATA_W", Value(c.withdrawn)},
                     {"ZRODLO_W", Value(c.withdrawalSource)},
                     {"POWOD_W", Value(c.reason)}});
}

long long Consents::addKind(const std::string& name, const std::string& wording) {
  return add("ZGODA", {{"ZGODA", Value(name)}, {"TRESC", Value(wording)}});
}

long long Consents::addSource(const std::string& name) { return add("ZRODLO", {{"ZRODLO", Value(name)}}); }

Value Consents::stored(const std::string& table, long long record, const std::string& field) const {
  auto other = otherUser();
  data::WorkArea& area = other->open(table);
  area.goTo(record);
  if (area.atEnd()) return {};
  return area.field(field);
}

std::vector<std::string> Consents::storedColumn(const std::string& table, const std::string& field) const {
  auto other = otherUser();
  data::WorkArea& area = other->open(table);
  std::vector<std::string> out;
  for (area.goTop(); !area.atEnd(); area.skip(1)) out.push_back(area.field(field).toText());
  return out;
}

long long Consents::storedCount(const std::string& table) const { return otherUser()->open(table).count(); }

Value Consents::makePicker(const char* classFunction) {
  pickerWindow_ = std::make_unique<QWidget>();
  pickerWindow_->setWindowTitle(QStringLiteral("Formularz (test)"));
  pickerWindow_->resize(460, 120);
  picker_ = classOf(classFunction)
                .send("new", ui::wrapArea(pickerWindow_.get()), Value::array({200, 60}), Value::array({230, 20}));
  EXPECT_EQ(picker_.send("create"), picker_);
  pickerWindow_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(pickerWindow_.get()));
  pickerBox = pickerWindow_->findChild<QToolButton*>()->parentWidget();
  return picker_;
}

void Consents::openList(QWidget* box, std::function<void(QDialog*, QTableView*)> inList) {
  modal.next([inList](QWidget* w) {
    auto* list = qobject_cast<QDialog*>(w);
    ASSERT_NE(list, nullptr);
    auto* listView = list->findChild<QTableView*>();
    ASSERT_NE(listView, nullptr);
    inList(list, listView);
    // Rejecting a list that `inList` left open lets the click below return; a choice made with
    // Enter has normally closed it already.
    if (list->isVisible()) list->reject();
  });
  QToolButton* button = box->findChild<QToolButton*>();
  ASSERT_NE(button, nullptr);
  button->click();
}

void Consents::choose(QWidget* box, const QString& name) {
  openList(box, [name](QDialog*, QTableView* listView) {
    ASSERT_TRUE(highlightName(listView, name)) << name.toStdString();
    QTest::keyClick(listView, Qt::Key_Return);
  });
}

void Consents::listForm(QDialog* list, Qt::Key key, std::function<void(QDialog*)> inForm) {
  modal.next([inForm](QWidget* w) {
    auto* form = qobject_cast<QDialog*>(w);
    ASSERT_NE(form, nullptr);
    inForm(form);
    if (form->isVisible()) form->done(QDialog::Rejected);
  });
  QTest::keyClick(list, key);
}

bool Consents::highlightName(QTableView* listView, const QString& text) {
  QAbstractItemModel* model = listView->model();
  // The match is exact, blanks and case included, and the first of several equal names wins.
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->data(model->index(row, 0)).toString() == text) {
      listView->setCurrentIndex(model->index(row, 0));
      return true;
    }
  return false;
}

QString Consents::shown(QWidget* control) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText();
  auto* line = qobject_cast<QLineEdit*>(control);
  if (!line) line = control->findChild<QLineEdit*>();  // a picker's box
  if (!line) return {};
  const QString text = line->text();
  // A date box with its mask shows ".." for the empty date.
  if (!line->inputMask().isEmpty() && !text.contains(QRegularExpression(QStringLiteral("[0-9]")))) return {};
  return text;
}

void Consents::retype(QWidget* control, const QString& text) {
  control->setFocus(Qt::TabFocusReason);
  QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
  // Typing nothing would leave the selected text in place, so an empty text needs the Delete key.
  if (text.isEmpty()) {
    QTest::keyClick(control, Qt::Key_Delete);
    return;
  }
  // Line breaks come as the Enter key, which a description box keeps.
  const QStringList lines = text.split(QLatin1Char('\n'));
  // A text of two lines becomes: type the first, Return, type the second. Return comes before each
  // line but the first, so no break is added at the end.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i) QTest::keyClick(control, Qt::Key_Return);
    ModalDriver::type(control, lines[i]);
  }
}

void Consents::save(QDialog* form) { ModalDriver::click(form, QStringLiteral("Zapisz")); }

void Consents::openRegister() {
  reg = classOf("REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH").send("new", ui::wrapArea(&mainWindow()));
  ASSERT_TRUE(reg.isObject());
  window = ui::windowOf(reg);
  ASSERT_NE(window, nullptr);
  view = window->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

void Consents::press(Qt::Key key, std::function<void(QDialog*)> inForm) {
  if (inForm)
    modal.next([inForm](QWidget* w) {
      auto* form = qobject_cast<QDialog*>(w);
      ASSERT_NE(form, nullptr);
      inForm(form);
      if (form->isVisible()) form->done(QDialog::Rejected);
    });
  // The wait comes before the focus is read, because an inactive window may not hold the
  // application's focus yet. With the focus in another window, or nowhere, the key goes to the
  // register window itself.
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != window) target = window;
  QTest::keyClick(target, key);
}

void Consents::highlight(int row) { view->setCurrentIndex(view->model()->index(row, 0)); }

void Consents::shot(QWidget* widget, const char* name) {
  const QString folder = qEnvironmentVariable("RODO_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  widget->grab().save(folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
}

}  // namespace rodo::test
