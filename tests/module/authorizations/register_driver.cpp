/*
 * Opens a register under the main window, works it through key events and reads back what its
 * table view, form boxes and printouts hold. RegisterTest::open fills reg, window and view, which
 * press, highlight and cell depend on, so it comes first; add also works before it. Records go in
 * through appendRecord and writeApart, which select the caller's work area again afterwards.
 * Printouts take another path: the print action writes a PDF, and command-line tools turn that
 * file into a Printout.
 */
#include "register_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "rodo/print/print.h"
#include "rodo/ui/ui.h"

namespace rodo::test {

void RegisterTest::open(const char* classFunction) {
  reg = classOf(classFunction).send("new", ui::wrapArea(&mainWindow()));
  window = ui::windowOf(reg);
  ASSERT_NE(window, nullptr) << classFunction;
  view = window->findChild<QTableView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
}

void RegisterTest::press(Qt::Key key, std::function<void(QDialog*)> inForm) {
  // The handler is queued before the key goes out, since a modal form can keep the key press from
  // returning until it closes. A widget that is no QDialog reaches inForm as null.
  modal.next([inForm](QWidget* w) { inForm(qobject_cast<QDialog*>(w)); });
  press(key);
}

void RegisterTest::press(Qt::Key key) {
  // Keys reach the window's shortcuts once it is active again.
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* target = QApplication::focusWidget();
  // Focus can be nowhere or in another window; the key then goes to the register window itself.
  if (!target || target->window() != window) target = window;
  QTest::keyClick(target, key);
}

void RegisterTest::highlight(int row) { view->setCurrentIndex(view->model()->index(row, 0)); }

QString RegisterTest::cell(int row, int column) const { return view->model()->index(row, column).data().toString(); }

void writeApart(data::Database& d, const std::string& table, const std::function<void(data::WorkArea& area)>& write) {
  const int previous = d.currentNumber();
  data::WorkArea& area = d.open(table);
  const int number = area.number();
  {
    data::Database::Transaction transaction(d);
    write(area);
    transaction.commit();
  }
  d.close(number);
  if (previous != 0 && d.area(previous)) d.select(previous);
}

long long appendRecord(data::Database& d, const std::string& table, const Fields& fields) {
  long long record = 0;
  writeApart(d, table, [&](data::WorkArea& area) {
    record = area.append();
    EXPECT_TRUE(d.tryLock(table, record));
    for (const auto& [name, value] : fields) area.setField(name, value);
    d.unlock(table, record);
  });
  return record;
}

long long RegisterTest::add(const std::string& table, const Fields& fields) {
  const long long record = appendRecord(db(), table, fields);
  // Records added before open need no refresh, and a closed window may still exist, hence the
  // check for visibility.
  if (window && window->isVisible()) reg.get("Przegladarka").send("RefreshAll");
  return record;
}

void enter(QWidget* control, const QString& text) {
  control->setFocus(Qt::TabFocusReason);
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    // In a box with an input mask the separators survive the deletion, so typing has to start from
    // the first position.
    line->setCursorPosition(0);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
  } else {
    ADD_FAILURE() << "not a box one types in: " << control->metaObject()->className();
    return;
  }
  ModalDriver::type(control, text);
  QTest::keyClick(control, Qt::Key_Tab);
}

QString shown(QWidget* control) {
  // Under an input mask even a blank box has text, its separators; input that is not acceptable
  // therefore reads as empty.
  if (auto* line = qobject_cast<QLineEdit*>(control)) return line->hasAcceptableInput() ? line->text() : QString();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText();
  ADD_FAILURE() << "not a box one types in: " << control->metaObject()->className();
  return {};
}

void toggle(QWidget* box) {
  box->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box, Qt::Key_Space);
}

bool ticked(QWidget* box) {
  auto* check = qobject_cast<QCheckBox*>(box);
  if (!check) ADD_FAILURE() << "not a check box: " << box->metaObject()->className();
  return check && check->isChecked();
}

namespace {

QString toolOutput(const char* tool, const QStringList& args) {
  const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (exe.isEmpty()) return {};
  QProcess p;
  p.start(exe, args);
  // A timeout after 30 seconds and a failing exit code both come back as empty output, like a tool
  // that is not found.
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

bool canReadPrintouts() {
  return !QStandardPaths::findExecutable("pdfinfo").isEmpty() && !QStandardPaths::findExecutable("pdftotext").isEmpty();
}

Printout printed(const std::filesystem::path& folder, const std::function<void()>& print) {
  const QString pdf = QString::fromStdString((folder / "wydruk.pdf").string());
  // Printouts in one folder share this name, so a leftover PDF could pass for the new one.
  QFile::remove(pdf);
  Printout out;
  {
    print::PdfRedirect redirect(pdf.toStdString());
    print();
    out.made = redirect.printed() && redirect.ok();
    out.error = redirect.error();
  }
  // A line such as "Page size: 595 x 842 pts" compares 595 > 842, which is false, so the page
  // counts as portrait.
  const auto size = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+))").match(toolOutput("pdfinfo", {pdf}));
  out.landscape = size.hasMatch() && size.captured(1).toDouble() > size.captured(2).toDouble();
  // Collapsing line breaks to single spaces lets a title that wraps on the page be found as one
  // string.
  out.text = toolOutput("pdftotext", {QStringLiteral("-raw"), pdf, QStringLiteral("-")}).simplified();
  return out;
}

void save(QDialog* form) { ModalDriver::click(form, QStringLiteral("Zapisz")); }

}  // namespace rodo::test
