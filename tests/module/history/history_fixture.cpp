/*
 * Runs each test with the history installed and the clock set to 14.06.2024 12:00, the time the
 * tests expect on a record's first entry. Changes go through the data layer under a record lock,
 * then refresh the register if it is open. A key goes to the focused widget, and the handler of
 * the window it opens is queued before the press. Entries are read back from the table named
 * wpisy.
 */
#include "history_fixture.h"

#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

#include "rodo/history/history.h"

namespace rodo::test {

void HistoryTest::SetUp() {
  RegisterTest::SetUp();
  // gtest calls TearDown even after this early return, so uninstall also runs when install did
  // not.
  if (IsSkipped() || HasFatalFailure()) return;
  history::install(db());
  setNow(local(2024, 6, 14, 12, 0));
}

void HistoryTest::TearDown() {
  history::uninstall();
  setNow(std::nullopt);
  RegisterTest::TearDown();
}

void HistoryTest::change(const std::string& table, long long recno, const Fields& fields) {
  writeApart(db(), table, [&](data::WorkArea& area) {
    area.goTo(recno);
    EXPECT_TRUE(db().tryLock(table, recno));
    for (const auto& [name, value] : fields) area.setField(name, value);
    db().unlock(table, recno);
  });
  // Tests also call this before open, when there is no window to refresh.
  if (window && window->isVisible()) reg.get("Przegladarka").send("RefreshAll");
}

void pressOn(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* target = QApplication::focusWidget();
  // Focus may be nowhere or in another window; the key then goes to the window itself.
  if (!target || target->window() != window) target = window;
  QTest::keyClick(target, key, modifiers);
}

void HistoryTest::keyOnRegister(Qt::Key key, Qt::KeyboardModifiers modifiers) { pressOn(window, key, modifiers); }

void HistoryTest::inHistory(Qt::Key key, Qt::KeyboardModifiers modifiers, std::function<void(QDialog*)> inWindow) {
  modal.next([inWindow](QWidget* w) { inWindow(qobject_cast<QDialog*>(w)); });
  keyOnRegister(key, modifiers);
}

QTableWidget* entryList(QWidget* window) { return child<QTableWidget>(window, QStringLiteral("wpisy")); }

std::vector<QStringList> rowsOf(QWidget* window) {
  std::vector<QStringList> rows;
  QTableWidget* list = entryList(window);
  if (!list) {
    ADD_FAILURE() << "no list of entries";
    return rows;
  }
  for (int r = 0; r < list->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c) cells << (list->item(r, c) ? list->item(r, c)->text() : QString());
    rows.push_back(cells);
  }
  return rows;
}

QStringList columnOf(QWidget* window, const QString& header) {
  QTableWidget* list = entryList(window);
  QStringList out;
  if (!list) return out;
  for (int c = 0; c < list->columnCount(); ++c)
    if (list->horizontalHeaderItem(c)->text() == header)
      for (int r = 0; r < list->rowCount(); ++r) out << list->item(r, c)->text();
  // Nothing collected from a list that has rows means no header matched; an empty list is a valid
  // empty answer.
  if (out.isEmpty() && list->rowCount() > 0) ADD_FAILURE() << "no column " << header.toStdString();
  return out;
}

QString pdfText(const QString& file) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) return {};
  QProcess text;
  text.start("pdftotext", {"-layout", file, "-"});
  EXPECT_TRUE(text.waitForFinished(30000));
  return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace rodo::test
