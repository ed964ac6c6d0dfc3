/*
 * Connects the host's user interface to the run-time: install gives the database a wait hook and
 * announces the table of host classes and message functions, and uninstall undoes both. Questions
 * and messages, whether from announced functions or C++ callers, go through ask and tell, which
 * use a replacement function if one is set and a modal box otherwise. The database, the
 * replacements and the main parent live in file-level variables, so database() works only between
 * install and uninstall.
 */
#include "rodo/ui/ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "classes.h"
#include "database_wait.h"
#include "host_class.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"

namespace rodo::ui {
namespace {

// Borrowed from the caller of install and not deleted here; the database must live until
// uninstall, which still calls it to clear the hook.
rodo::data::Database* gDatabase = nullptr;
std::function<bool(const std::string&)> gAnswerer;
std::function<void(const std::string&)> gSink;
QPointer<QWidget> gMainParent;

// A host class's function: it answers the class.
template <ClassPtr (*make)()>
Value classFunction(Args) {
  return Value(make());
}

bool defaultAnswerer(const std::string& question) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Pytanie"), detail::qs(question), QMessageBox::NoButton,
                  detail::dialogParent());
  QPushButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
  // Enter falls on "Nie", and Esc or closing the box counts as "Nie" too, so the answer is true
  // only when "Tak" itself is pressed.
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

void defaultSink(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Uwaga"), detail::qs(text), QMessageBox::NoButton,
                  detail::dialogParent());
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.exec();
}

// Every function the framework announces: the host classes, the question and
// the message.
std::span<const NamedFunction> functions() {
  // Static because the returned span points into it; install and uninstall so pass the same
  // entries.
  static const NamedFunction table[] = {
      {"Modul", classFunction<detail::modulClass>},
      {"Plan", classFunction<detail::planClass>},
      {"OknoEdycji", classFunction<detail::editFormClass>},
      {"PolePrzegladarki", classFunction<detail::pickerClass>},
      {"PROSTAPRZEGLADARKA", classFunction<detail::browserClass>},
      {"RAMKAPRZYCISKOW", classFunction<detail::buttonFrameClass>},
      {"NAPIS", classFunction<detail::labelClass>},
      {"POLETEKSTOWE", classFunction<detail::textFieldClass>},
      {"POLEOPISU", classFunction<detail::memoFieldClass>},
      {"POLEDATY", classFunction<detail::dateFieldClass>},
      {"POLEZAZNACZENIA", classFunction<detail::checkFieldClass>},
      {"Pytanie", [](Args args) { return Value(ask(detail::arg(args, 0).toText())); }},
      // Komunikat(text): tells the user a message, as the host's own messages are told.
      {"Komunikat",
       [](Args args) {
         tell(detail::arg(args, 0).toText());
         return Value();
       }},
  };
  return table;
}

}  // namespace

void install(rodo::data::Database& db) {
  gDatabase = &db;
  db.setWaitHook(detail::waitHook());
  announce(functions());
}

void uninstall() {
  // Windows go first, while the host classes are still announced and the database is still set,
  // since closing a window also lets go of its Plan object.
  detail::closeAllPlanWindows();
  withdraw(functions());
  if (gDatabase) gDatabase->setWaitHook({});
  gDatabase = nullptr;
}

void closeRegisterWindows() { detail::closeAllPlanWindows(); }

rodo::data::Database& database() {
  if (!gDatabase) throw Error("Baza danych nie jest otwarta");
  return *gDatabase;
}

void setAnswerer(std::function<bool(const std::string&)> answerer) { gAnswerer = std::move(answerer); }

// An empty function counts as no answerer, so setAnswerer({}) brings the message box back.
bool ask(const std::string& question) { return gAnswerer ? gAnswerer(question) : defaultAnswerer(question); }

void setMessageSink(std::function<void(const std::string&)> sink) { gSink = std::move(sink); }

void tell(const std::string& text) {
  if (gSink)
    gSink(text);
  else
    defaultSink(text);
}

QWidget* mainParent() { return gMainParent.data(); }
void setMainParent(QWidget* parent) { gMainParent = parent; }

}  // namespace rodo::ui
