// The Qt host framework: the host classes the registers module derives from
// and creates (Modul, Plan, OknoEdycji, PolePrzegladarki, PROSTAPRZEGLADARKA,
// RAMKAPRZYCISKOW, NAPIS, POLETEKSTOWE, POLEOPISU, POLEDATY,
// POLEZAZNACZENIA), the question function Pytanie, and the services the
// application and the other host layers call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rodo/print/print.h"
#include "rodo/runtime/value.h"
#include "rodo/ui/area.h"
#include "rodo/ui/geometry.h"
#include "rodo/ui/keys.h"

class QWidget;

namespace rodo::data {
class Database;
struct View;
}  // namespace rodo::data

namespace rodo::ui {

// Announces the host classes and Pytanie to the run-time environment; they
// work on `db`, which must outlive uninstall(). Needs a QApplication.
void install(rodo::data::Database& db);
// Withdraws what install() announced and closes the register windows still
// open, so that nothing reaches the database afterwards.
void uninstall();
// The database given to install(); an Error when none is installed.
rodo::data::Database& database();
// Closes every register window (as uninstall() does): before the contents
// of the database are replaced, so that none goes on showing the old ones.
void closeRegisterWindows();

// The person answering yes/no questions (Pytanie, the question before
// throwing away changes). Tests replace it; an empty function brings back the
// default: a Polish message box with "Tak" and "Nie", "Nie" the default.
void setAnswerer(std::function<bool(const std::string& question)> answerer);
// Asks the question through the answerer; true for yes.
bool ask(const std::string& question);

// Where messages to the user go (an invalid field, a refused lock, a
// duplicate key, a lock given up). Tests capture them; an empty function
// brings back the default: a Polish warning box.
void setMessageSink(std::function<void(const std::string& text)> sink);
// Shows a message through the sink. The data layer's FORCERECLOCK reaches the
// user through this.
void tell(const std::string& text);

// The window under which registers open when they are given no parent.
QWidget* mainParent();
void setMainParent(QWidget* parent);

// Names given to Modul's init, in the order the modules registered.
std::vector<std::string> registeredModules();

// The print job of a Plan object's browser: the window's title, the browser's
// columns and its work area, with the given print parameters (a
// ParametryWydruku object, or empty). An Error when the object is no Plan
// or has no browser.
rodo::print::PrintJob printJobOf(const Value& plan, const Value& parameters = {});

// Gives the work area of a Plan object's browser that view (order,
// direction, words searched, filters) and shows its rows again; what the
// printout and the export then walk. An Error as printJobOf.
void setViewOf(const Value& plan, const rodo::data::View& view);

// Where Plan's eksportuj writes when set: the file (its format by its
// extension) instead of asking with a file dialog; an empty function brings
// the dialog back. Tests answer the dialog through it.
void setExportFileChooser(std::function<std::string(const std::string& suggested)> chooser);

// The top-level window of a Plan object; null when it is closed.
QWidget* windowOf(const Value& plan);

// A register's browser (of a Plan object): the record it highlights (0 for
// none or no browser), its widget (null for none), highlighting a record
// (made current; the nearest row when it is gone) and running its
// chosen-row action on the highlighted one (the edit form).
long long markedRecordOf(const Value& plan);
QWidget* browserOf(const Value& plan);
void highlightRecord(const Value& plan, long long recno);
void chooseHighlighted(const Value& plan);

// An open edit form (an OknoEdycji object): the stored record it edits (0
// for a new entry or a clone; nothing when the value is no edit form) and
// its dialog (null once closed).
std::optional<long long> editedRecordOf(const Value& form);
QWidget* formDialogOf(const Value& form);

}  // namespace rodo::ui
