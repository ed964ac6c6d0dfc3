// The application's main window, "Rejestry RODO": a button and a menu entry
// for each of the registers. A register whose class function the module
// does not announce is shown disabled, marked "(niedostępny)".
#pragma once

#include <QMainWindow>
#include <QString>
#include <vector>

#include "rodo/app/registers.h"
#include "rodo/data/attention.h"
#include "rodo/runtime/value.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace rodo::app {

class AttentionPanel;

class MainWindow : public QMainWindow {
 public:
  // `attention`: the list "Do zrobienia" above the register buttons (on the
  // database installed in the ui layer).
  explicit MainWindow(QWidget* parent = nullptr, bool attention = true);

  // The list "Do zrobienia", when shown.
  AttentionPanel* attention() const { return attention_; }
  // Opens the record of a line of the list: its register, the record
  // highlighted, then its handling (a breach) or its form.
  void openAttention(const rodo::data::AttentionItem& item);

  // Reads again which registers the module announces and updates the
  // buttons and menu entries.
  void refreshRegisters();

  // The menu "Plik" (made on first use).
  QMenu* fileMenu();

  // Shows the database in the status bar and the window's title.
  void setDatabaseFile(const QString& file);
  // Shows why the module is missing or broken; an empty text hides it.
  void setModuleProblem(const QString& text);
  // Shows what the user should know about the database found at the start
  // (e.g. files others could read); an empty text hides it.
  void setWarning(const QString& text);
  QString warning() const;

  // Opens a register under this window. Answers the register object, or
  // empty when it could not be opened (the user has been told why).
  Value openRegister(const RegisterInfo& info);

  // The button of a register (for keyboard focus and tests).
  QPushButton* buttonOf(const RegisterInfo& info) const;
  QAction* actionOf(const RegisterInfo& info) const;

  // What the button and menu entry of a register say.
  static QString captionOf(const RegisterInfo& info, bool available);

  // What "Pomoc › O programie" says: the version, the database in use and
  // the libraries with their licences (rich text).
  QString aboutText() const;

 private:
  void addHelpMenu();
  void showAbout();

  struct Entry {
    const RegisterInfo* info;
    QPushButton* button;
    QAction* action;
  };
  std::vector<Entry> entries_;
  QLabel* problem_ = nullptr;
  QLabel* warning_ = nullptr;
  QLabel* database_ = nullptr;
  QString databaseName_;
  QMenu* file_ = nullptr;
  AttentionPanel* attention_ = nullptr;
};

}  // namespace rodo::app
