// The history's windows driven as a person drives them, in the real plugin
// and host with the history installed: records written and changed through
// the data layer as another part of the program would (each change recorded
// by it), the register opened, its keys pressed, the entries read back from
// the window. Now is set by the tests, in Europe/Warsaw.
#pragma once

#include <QStringList>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "register_driver.h"
#include "rodo/data/history.h"
#include "rodo/runtime/clock.h"
#include "warsaw_time.h"

class QTableWidget;

// Texts in test failures as they read.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) {
  *os << "{";
  for (const QString& t : texts) *os << " \"" << t.toStdString() << "\"";
  *os << " }";
}

namespace rodo::test {

// The consents register's class function.
inline constexpr const char* kConsents = "REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH";

class HistoryTest : public RegisterTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes these fields into stored record `recno` under its lock, in one
  // transaction, as a save does.
  void change(const std::string& table, long long recno, const Fields& fields);

  // Presses a key with modifiers on the register window, where the focused
  // browser gets it; the key opens no window (a question is answered).
  void keyOnRegister(Qt::Key key, Qt::KeyboardModifiers modifiers);
  // Presses a key on the register whose window (a history window) runs
  // `inWindow`, which must close it.
  void inHistory(Qt::Key key, Qt::KeyboardModifiers modifiers, std::function<void(QDialog*)> inWindow);

  WarsawTime warsaw;
};

// Presses a key with modifiers on a register window, where its focused
// browser gets it.
void pressOn(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers);

// The list of entries of a history window, and each row's cells.
QTableWidget* entryList(QWidget* window);
std::vector<QStringList> rowsOf(QWidget* window);
// The rows' texts of one column, by its header.
QStringList columnOf(QWidget* window, const QString& header);

// The text of a PDF file (pdftotext); empty, with the test skipped by the
// caller, when pdftotext is missing.
QString pdfText(const QString& file);

// A kind of change as the history windows name it.
inline QString kindText(rodo::data::history::Kind k) { return QString::fromUtf8(rodo::data::history::describe(k)); }

}  // namespace rodo::test
