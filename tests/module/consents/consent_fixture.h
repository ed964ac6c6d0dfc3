// The fixture of the consents tests: the real plugin in the real host on a
// fresh database, with FORCERECLOCK waiting briefly, records written straight
// into the tables, the register, the consent form and the pickers driven by
// keys and clicks as a person would.
#pragma once

#include <QDialog>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace rodo::test {

using Fields = std::vector<std::pair<std::string, Value>>;

// One consent as the tests write it.
struct Consent {
  Consent(std::string surname_, std::string firstName_, std::string source_, std::string kind_, Date withdrawn_ = {},
          std::string withdrawalSource_ = {}, std::string reason_ = {})
      : surname(std::move(surname_)),
        firstName(std::move(firstName_)),
        source(std::move(source_)),
        kind(std::move(kind_)),
        withdrawn(withdrawn_),
        withdrawalSource(std::move(withdrawalSource_)),
        reason(std::move(reason_)) {}
  std::string surname, firstName, source, kind;
  Date withdrawn;  // empty while the consent stands
  std::string withdrawalSource, reason;
  Date given = Date::fromYmd(2023, 3, 14);
};

// Wraps announced host functions for as long as it lives, noting each call
// as its name followed by its text arguments ("FIELDGET DATA_W").
class FunctionSpy {
 public:
  explicit FunctionSpy(std::vector<std::string> names);
  ~FunctionSpy();
  FunctionSpy(const FunctionSpy&) = delete;
  FunctionSpy& operator=(const FunctionSpy&) = delete;
  std::vector<std::string> calls;
  // How many calls went to that function.
  int count(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, Function>> real_;
};

class Consents : public ModuleTest {
 protected:
  static constexpr const char* kLockedByOther = kLocked;
  // What FORCERECLOCK tells when it gives up waiting.
  static constexpr const char* kLockWaitGivenUp =
      "Rekord jest zablokowany przez innego użytkownika; nie udało się go zablokować w wyznaczonym czasie.";
  static constexpr const char* kDuplicate = "Pozycja o takim kluczu już istnieje. Wprowadź inną wartość klucza.";
  static constexpr const char* kDiscard = "Czy porzucić wprowadzone zmiany?";

  Consents();
  void TearDown() override;

  // Records appended through the data layer of this session; the current
  // work area stays as it was.
  long long add(const std::string& table, const Fields& fields);
  long long addConsent(const Consent& c);
  long long addKind(const std::string& name, const std::string& wording);
  long long addSource(const std::string& name);
  // What is committed, read through a connection of another user.
  Value stored(const std::string& table, long long record, const std::string& field) const;
  std::vector<std::string> storedColumn(const std::string& table, const std::string& field) const;
  long long storedCount(const std::string& table) const;

  // A picker of the module (POLEZGODY or POLEZRODLA) on a window of its own;
  // answers the picker, and its box in `pickerBox`.
  Value makePicker(const char* classFunction);
  QWidget* pickerBox = nullptr;

  // Opens the list of the picker whose box is given; `inList` runs in it.
  void openList(QWidget* box, std::function<void(QDialog* list, QTableView* view)> inList);
  // Chooses an entry from the picker's list by its name: highlight, Enter.
  void choose(QWidget* box, const QString& name);
  // In an open list: presses the key (F2, F4) and runs `inForm` in the
  // dictionary form it opens.
  void listForm(QDialog* list, Qt::Key key, std::function<void(QDialog* form)> inForm);
  // Highlights the row whose first column shows the text; false when none.
  static bool highlightName(QTableView* view, const QString& text);

  // What a control shows: a line, a description, a picker's line, a date
  // ("" for the empty date).
  static QString shown(QWidget* control);
  // Selects all in the control and types the text instead.
  static void retype(QWidget* control, const QString& text);
  static void save(QDialog* form);

  // The consents register, opened under the main window.
  void openRegister();
  // A key in the register window; `inForm` runs in the form it opens.
  void press(Qt::Key key, std::function<void(QDialog* form)> inForm = {});
  void highlight(int row);
  Value reg;
  QWidget* window = nullptr;
  QTableView* view = nullptr;

  // Saves a picture of the widget in the folder $RODO_SHOTS names, when set.
  static void shot(QWidget* widget, const char* name);

 private:
  std::unique_ptr<QWidget> pickerWindow_;
  Value picker_;
};

}  // namespace rodo::test
