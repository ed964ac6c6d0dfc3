// The register of processing activities opened through its class function in
// the real host, and the form it opens driven by keys as a person would.
#pragma once

#include <QDialog>
#include <QTableView>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "module_fixture.h"

namespace rodo::test {

// The fourteen fields of RCP in the form's order (Pole[1] to Pole[14]).
extern const char* const kFields[14];
// The legal bases a person can tick (Pole[15] to Pole[30], in order), then
// the fields of the rest of the second part (Pole[31] to Pole[33]).
extern const char* const kBases[16];
extern const char* const kSecondFields[3];
inline constexpr std::size_t kFormControls = 33;

// One activity: field name -> value (texts, and dates for PRZE_OD, PRZE_DO);
// PODSTAWA the bases ticked, as the form stores them ("art. 6 ust. 1 lit. b,
// art. 6 ust. 1 lit. c").
using Activity = std::map<std::string, Value>;

// A complete activity whose texts are all distinct and carry Polish letters.
Activity sampleActivity(const std::string& name);

class Activities : public ModuleTest {
 protected:
  // Adds an activity straight through the data layer (as another window of
  // this session would); answers its record number.
  long long addActivity(const Activity& activity);
  // The record as it is in the file, read through a second connection; empty
  // when there is no such record.
  Activity stored(long long record) const;
  long long storedCount() const;

  // Opens the register with new(parent) on the class its class function
  // answers; fails the test when it does not open.
  void openRegister();
  Value reg;
  QWidget* window = nullptr;
  QTableView* view = nullptr;
  long long rows() const;
  void highlight(int row);
  long long highlighted() const;

  // Presses a key in the register window; `inForm` runs in the modal dialog
  // that opens (the form, or a question's box) and must close it.
  void press(Qt::Key key, std::function<void(QDialog*)> inForm);
  // The same for a click on one of the register's buttons.
  void clickButton(const QString& caption, std::function<void(QDialog*)> inForm);
  void expectForm(std::function<void(QDialog*)> inForm);

  // What a control shows, as the person reads it.
  static QString shown(QWidget* control);
  // What the whole form shows, field by field as the activity holds it: the
  // texts and dates as read, PODSTAWA as the ticked bases joined.
  static std::map<std::string, std::string> shownFields(QDialog* form);
  // The activity's values as texts, for comparing with shownFields.
  static std::map<std::string, std::string> asTexts(const Activity& activity);
  // Replaces what a control holds by keys: focus, select all, type (or
  // delete, for an empty text).
  static void retype(QWidget* control, const QString& text);
  // Fills every control from the activity by keys, moving on with Tab from
  // the first control, where the form puts the focus; the boxes of the legal
  // bases ticked or cleared with Space.
  static void fillByKeys(QDialog* form, const Activity& activity);
  // The activity as a person types it: dates as DD.MM.RRRR.
  static QString typed(const Value& value);
  static void save(QDialog* form);
  static void cancel(QDialog* form);
};

}  // namespace rodo::test
