// PolePrzegladarki: a picker field. A read-only line shows the chosen name;
// its button (or Space, Alt+Down) opens a list of table `plik` with the
// columns `pola`, from which the user chooses (Enter, double-click) or runs
// the stored actions bNowy (F2), bEdytuj (F4) and bUsun (F8) on the
// highlighted entry. The list comes in the order of the first field (the
// entry's name, when the table sorts by it), opens on the entry the field
// holds, and has the browser's search.
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "area_lease.h"
#include "browser.h"
#include "browser_view.h"
#include "classes.h"
#include "controls.h"
#include "edit_dialog.h"
#include "edit_form.h"
#include "rodo/data/database.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/runtime/host.h"
#include "rodo/tables/tables.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {
namespace {

struct PickerState : ControlState {
  AreaHold lease;  // the picker's own work area, opened on first use, closed with it
  Value value = Value("");
  QPointer<QLineEdit> line;
  QPointer<QDialog> list;
};

// The line of the picker: keys that open the list.
class PickerLine : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> open;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool space = event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier;
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if ((space || altDown) && open) {
      open();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (open) open();
  }
};

ClassPtr gClass;

PickerState& pickerOf(const Value& self) { return stateOf<PickerState>(self, "pola wyboru"); }

void show(PickerState& s, const Value& value) {
  s.value = value.isNil() ? Value("") : Value(value.toText());
  if (s.line) {
    s.line->setText(toWidgetText(s.value));
    s.line->setCursorPosition(0);
  }
}

Value emptyRecord(const Value& self) {
  const Value pola = self.asObject()->variable("pola");
  Value record = Value::array(pola.isArray() ? pola.size() : 0);
  for (std::size_t i = 1; i <= record.size(); ++i) record[i] = Value("");
  return record;
}

rodo::data::WorkArea& pickerArea(const Value& self) {
  PickerState& s = pickerOf(self);
  rodo::data::Database& db = database();
  if (!s.lease || !s.lease->openIn(db) || !db.area(s.lease->number())) {
    const std::string table(trimBlanks(self.asObject()->variable("plik").toText()));
    if (table.empty()) throw Error("Pole wyboru nie ma tabeli (plik)");
    const int previous = db.currentNumber();
    s.lease = AreaLease::open(table);
    if (previous != 0 && db.area(previous)) db.select(previous);
  }
  return *db.area(s.lease->number());
}

Value fieldBlock(int areaNumber, std::string field) {
  return makeBlock([areaNumber, field](Args) -> Value {
    rodo::data::WorkArea* area = database().area(areaNumber);
    return area ? area->field(field) : Value();
  });
}

// The values of the `pola` fields of the current entry of the picker's area.
Value entryRecord(const Value& self, rodo::data::WorkArea& area) {
  const Value pola = self.asObject()->variable("pola");
  Value record = Value::array(pola.isArray() ? pola.size() : 0);
  for (std::size_t i = 1; i <= record.size(); ++i) record[i] = area.field(pola[i].toText());
  return record;
}

// The entry `record`, whose value was `oldName` before, was edited and
// saved. A rename is the form's to show where the picker is a field of an
// edit form that answers it; elsewhere the picker shows the new name where it
// showed the old one. A picker showing the entry takes its values afresh.
void followEdit(const Value& self, long long record, const Value& oldName) {
  PickerState& s = pickerOf(self);
  rodo::data::WorkArea& area = pickerArea(self);
  area.goTo(record);
  const Value entry = entryRecord(self, area);
  if (entry.size() == 0) return;
  const Value newName = entry[1];
  if (differs(oldName, newName)) {
    auto* form = s.widget ? dynamic_cast<EditDialog*>(s.widget->window()) : nullptr;
    const std::string table(trimBlanks(self.asObject()->variable("plik").toText()));
    const bool told = form && form->entryRenamed && form->entryRenamed(table, oldName, newName);
    if (!told && !differs(oldName, s.value)) show(s, newName);
  }
  const Value chosen = self.asObject()->variable("Rekord");
  if (!differs(s.value, newName) && chosen.isArray() && chosen.size() > 0 && !differs(oldName, chosen[1]))
    self.asObject()->setVariable("Rekord", entry);
}

// Runs bNowy, bEdytuj or bUsun with the picker's table current and on the
// highlighted entry, then shows the list afresh.
void runAction(const Value& self, const char* name, bool needsEntry) {
  const Value action = self.asObject()->variable(name);
  if (!action.isBlock()) return;
  BrowserView* view = browserViewOf(self.asObject()->variable("Przegladarka"));
  if (!view) return;
  const long long marked = view->browserModel()->marked();
  if (needsEntry && marked == 0) return;  // an empty list has nothing to edit or delete
  rodo::data::WorkArea& area = pickerArea(self);
  database().select(area.number());
  area.goTo(marked);
  const Value before = marked != 0 ? entryRecord(self, area) : Value();
  const Value result = action.call();
  if (!view) return;
  const long long saved = savedRecordOf(result);
  if (saved != 0 && saved == marked && before.size() > 0) followEdit(self, saved, before[1]);
  view->refreshAll();
  if (saved) view->highlightRecord(saved);
  view->setFocus();
}

void choose(const Value& self) {
  PickerState& s = pickerOf(self);
  BrowserView* view = browserViewOf(self.asObject()->variable("Przegladarka"));
  if (!view || view->browserModel()->marked() == 0) return;
  rodo::data::WorkArea& area = pickerArea(self);
  database().select(area.number());
  area.goTo(view->browserModel()->marked());
  const Value record = entryRecord(self, area);
  self.asObject()->setVariable("Rekord", record);
  show(s, record.size() > 0 ? record[1] : Value(""));
  if (s.list) s.list->accept();
}

// The sort number of a field of the table (its place among the sort fields,
// from 1); 0 when the table does not sort by it.
int sortNumberOf(const tables::Table& table, const std::string& field) {
  const tables::Field* wanted = tables::findField(table, field);
  for (std::size_t i = 0; wanted && i < table.sortFields.size(); ++i)
    if (tables::findField(table, table.sortFields[i]) == wanted) return static_cast<int>(i + 1);
  return 0;
}

// The record of the entry whose `field` holds the name, found through the
// table's index (however far down a long dictionary it is); 0 for a blank
// name or none.
long long recordNamed(const tables::Table& table, const std::string& field, const Value& name) {
  const tables::Field* named = tables::findField(table, field);
  if (!named || !name.isText() || trimBlanks(name.asText()).empty()) return 0;
  // Names of the table and its field from tables/, the name itself a bound value.
  const std::string query = "FROM " + std::string(table.name) + " WHERE " + std::string(named->name) + "={1}";
  if (!rodo::host::xql(query, name)) return 0;
  const long long record = rodo::host::recordNumber();
  rodo::host::xqlClose();
  return record;
}

QPushButton* addCommand(QDialog& dialog, QHBoxLayout& row, const QString& caption, int image, Qt::Key key,
                        std::function<void()> action) {
  auto* button = new QPushButton(caption, &dialog);
  button->setIcon(iconOf(image));
  button->setAutoDefault(false);
  row.addWidget(button);
  QObject::connect(button, &QPushButton::clicked, &dialog, [action] { guarded(action); });
  if (key != Qt::Key_unknown) {
    auto* shortcut = new QShortcut(QKeySequence(key), &dialog);
    shortcut->setWhatsThis(caption);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    button->setToolTip(caption + QStringLiteral(" (") + QKeySequence(key).toString(QKeySequence::NativeText) +
                       QLatin1Char(')'));
  }
  return button;
}

void openList(const Value& self) {
  PickerState& s = pickerOf(self);
  Object& o = *self.asObject();
  rodo::data::Database& db = database();
  const int previous = db.currentNumber();
  rodo::data::WorkArea& area = pickerArea(self);
  const Value pola = o.variable("pola");
  const std::string nameField = pola.isArray() && pola.size() > 0 ? pola[1].toText() : std::string();
  const long long held = recordNamed(area.definition(), nameField, s.value);
  // Each opening starts on the whole table (no search left from the last
  // one), sorted by the entry's name.
  rodo::data::View order;
  order.order = sortNumberOf(area.definition(), nameField);
  area.setView(order);

  QPointer<QDialog> dialog = new QDialog(s.widget ? s.widget->window() : dialogParent());
  const DeleteOnReturn cleanup(dialog);
  s.list = dialog;
  dialog->setWindowTitle(QStringLiteral("Wybór pozycji"));
  dialog->setProperty(kHelpTopicProperty, qs(o.cls()->name()));
  auto* layout = new QVBoxLayout(dialog);
  auto* listArea = new QWidget(dialog);
  layout->addWidget(listArea, 1);

  const Value browser = makeBrowserOn(listArea, area.number(), 0, 0);
  BrowserView* view = browserViewOf(browser);
  const Value opis = o.variable("opis");
  const Value dlugosc = o.variable("dlugosc");
  int totalWidth = 0;
  for (std::size_t i = 1; pola.isArray() && i <= pola.size(); ++i) {
    BrowserColumn column;
    column.accessor = fieldBlock(area.number(), pola[i].toText());
    column.header = opis.isArray() && i <= opis.size() ? opis[i].toText() : pola[i].toText();
    column.width = dlugosc.isArray() && i <= dlugosc.size() ? intOf(dlugosc[i], 20, "szerokości kolumny") : 20;
    column.sortNumber = sortNumberOf(area.definition(), pola[i].toText());
    view->addColumn(std::move(column));
    if (!view->isColumnHidden(view->browserModel()->columnCount() - 1))
      totalWidth += view->columnWidth(view->browserModel()->columnCount() - 1);
  }
  std::weak_ptr<Object> weak = self.asObject();
  view->setItemSelected(makeBlock([weak](Args) -> Value {
    if (ObjectPtr p = weak.lock()) choose(Value(p));
    return {};
  }));
  o.setVariable("Przegladarka", browser);
  view->showSortIndicator();
  if (held) view->highlightRecord(held);

  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  auto act = [weak](const char* name, bool needsEntry) {
    return [weak, name, needsEntry] {
      if (ObjectPtr p = weak.lock()) runAction(Value(p), name, needsEntry);
    };
  };
  addCommand(*dialog, *row, QStringLiteral("Nowy"), 6, Qt::Key_F2, act("bNowy", false));
  addCommand(*dialog, *row, QStringLiteral("Edytuj"), 8, Qt::Key_F4, act("bEdytuj", true));
  addCommand(*dialog, *row, QStringLiteral("Usuń"), 12, Qt::Key_F8, act("bUsun", true));
  row->addStretch(1);
  addCommand(*dialog, *row, QStringLiteral("Wybierz"), 3, Qt::Key_unknown, [weak] {
    if (ObjectPtr p = weak.lock()) choose(Value(p));
  })->setToolTip(QStringLiteral("Wybierz (Enter)"));
  addCommand(*dialog, *row, QStringLiteral("Anuluj"), 2, Qt::Key_unknown, [dialog] {
    if (dialog) dialog->reject();
  })->setToolTip(QStringLiteral("Anuluj (Esc)"));

  dialog->resize(std::clamp(totalWidth + 40, 420, 1000), 420);
  view->setFocus();
  dialog->exec();
  s.list = nullptr;
  if (previous != 0 && db.area(previous)) db.select(previous);
}

}  // namespace

ClassPtr pickerClass() {
  return onceClass(gClass, "PolePrzegladarki", controlClass(), [](Class& c) {
    c.addVariable("plik", Value(""));
    c.addVariable("pola", Value::array(std::size_t{0}));
    c.addVariable("opis", Value::array(std::size_t{0}));
    c.addVariable("dlugosc", Value::array(std::size_t{0}));
    c.addVariable("Rekord", Value::array(std::size_t{0}));
    c.addVariable("bNowy");
    c.addVariable("bEdytuj");
    c.addVariable("bUsun");
    c.addVariable("Przegladarka");
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  initControl<PickerState>(self, args, true, "PolePrzegladarki");
                }));
    c.addMethod("create", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  PickerState& s = pickerOf(self);
                  if (s.widget) return;
                  auto* box = new QWidget(s.area);
                  auto* layout = new QHBoxLayout(box);
                  layout->setContentsMargins(0, 0, 0, 0);
                  layout->setSpacing(2);
                  auto* line = new PickerLine(box);
                  line->setReadOnly(true);
                  line->setToolTip(QStringLiteral("Spacja lub Alt+Strzałka w dół: lista do wyboru"));
                  auto* button = new QToolButton(box);
                  button->setText(QStringLiteral("…"));
                  button->setToolTip(QStringLiteral("Lista do wyboru"));
                  button->setFocusPolicy(Qt::NoFocus);
                  layout->addWidget(line, 1);
                  layout->addWidget(button);
                  std::weak_ptr<Object> weak = self.asObject();
                  auto open = [weak] {
                    if (ObjectPtr p = weak.lock()) guarded([&] { openList(Value(p)); });
                  };
                  line->open = open;
                  QObject::connect(button, &QToolButton::clicked, box, open);
                  s.line = line;
                  s.focusWidget = line;
                  if (s.height <= 0) s.height = 20;
                  showControl(s, box);
                  show(s, s.value);
                }));
    c.addMethod("UstawDana", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  PickerState& s = pickerOf(self);
                  show(s, arg(args, 0));
                  if (trimBlanks(s.value.asText()).empty()) self.asObject()->setVariable("Rekord", emptyRecord(self));
                }));
    c.addMethod("PobierzDana", MethodKind::Instance,
                [](const Value& self, Args) -> Value { return pickerOf(self).value; });
  });
}

}  // namespace rodo::ui::detail
