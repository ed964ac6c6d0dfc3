// A register of the real plugin driven as a person drives it: opened under
// the main window, its keys pressed, the form that opens filled by typing;
// and what was stored read straight from the database (query()).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "module_fixture.h"

namespace rodo::test {

// The registers of authorizations and of breaches, by their class functions.
constexpr const char* kAuthorizations = "REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH";
constexpr const char* kBreaches = "REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH";

using Fields = std::vector<std::pair<std::string, Value>>;

// Runs `write` on a work area of its own on the table, inside one committed
// transaction, as another part of the program would; the current work area
// stays as it was.
void writeApart(rodo::data::Database& db, const std::string& table,
                const std::function<void(rodo::data::WorkArea& area)>& write);
// Appends a record with these fields under its lock that way; answers its
// number.
long long appendRecord(rodo::data::Database& db, const std::string& table, const Fields& fields);

class RegisterTest : public ModuleTest {
 protected:
  // Opens the register of that class function under the main window and
  // waits until its window is shown.
  void open(const char* classFunction);
  // Presses a key on the register window, where the focused browser gets it.
  // `inForm` runs in the form the key opens and must close it.
  void press(Qt::Key key, std::function<void(QDialog*)> inForm);
  // Presses a key that opens no form (F8 asks through Pytanie).
  void press(Qt::Key key);
  // Highlights the browser's row (0-based), as the arrow keys would.
  void highlight(int row);
  // The text the browser shows in a cell (0-based row and column).
  QString cell(int row, int column) const;

  // Appends a record with these fields on a work area of its own, as another
  // part of the program would, and refreshes the open register's browser;
  // answers its number.
  long long add(const std::string& table, const Fields& fields);

  Value reg;
  QPointer<QWidget> window;
  QTableView* view = nullptr;
};

// A printout the register made (F5, F6) into a PDF, as poppler-utils read
// it: its first page's orientation and its text, whitespace simplified.
struct Printout {
  bool made = false;  // the print action ran and wrote the file
  std::string error;
  bool landscape = false;
  QString text;
};
// Whether pdfinfo and pdftotext are there to read printouts.
bool canReadPrintouts();
// Runs `print` while the printout goes to a PDF in `folder`, and reads it.
Printout printed(const std::filesystem::path& folder, const std::function<void()>& print);

// Replaces what a text, description or date box shows by typing (an empty
// text clears it), then leaves the box with Tab.
void enter(QWidget* control, const QString& text);
// What a text, description or date box shows.
QString shown(QWidget* control);
// Ticks or unticks a check box with the space bar.
void toggle(QWidget* box);
bool ticked(QWidget* box);
// Clicks the form's "Zapisz".
void save(QDialog* form);

}  // namespace rodo::test
