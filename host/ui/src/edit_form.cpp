// OknoEdycji: the edit-form frame. init(title, work area, record number,
// browser[, true for a clone]) shows a modal dialog and runs the protocol:
// TworzPola once, the drawing area sized to Rozmiar, WypelnijPola on the
// record; on confirmation PolaWypelnione, the duplicate-key test, and the
// append (for a new entry or a clone) and ZapiszZmiany in one transaction;
// before throwing changes away, a question.
#include "edit_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "area_layout.h"
#include "browser.h"
#include "browser_view.h"
#include "classes.h"
#include "controls.h"
#include "edit_dialog.h"
#include "host_class.h"
#include "rodo/data/database.h"
#include "rodo/data/history.h"
#include "rodo/exchange/field_labels.h"
#include "rodo/runtime/help_topic.h"
#include "rodo/runtime/protocol.h"
#include "rodo/tables/tables.h"
#include "rodo/ui/area.h"
#include "rodo/ui/geometry.h"
#include "rodo/ui/ui.h"

namespace rodo::ui::detail {
namespace {

constexpr const char* kDuplicateKey = "Pozycja o takim kluczu już istnieje. Wprowadź inną wartość klucza.";
constexpr const char* kLocked =
    "Rekord jest zablokowany przez innego użytkownika. Zmiany nie zostały zapisane; spróbuj ponownie za chwilę.";
constexpr const char* kDiscard = "Czy porzucić wprowadzone zmiany?";

struct EditFrameState : NativeState {
  QPointer<EditDialog> dialog;
  int workspace = 0;
  long long record = 0;
  bool clone = false;
  long long saved = 0;
  std::vector<Value> filled;  // what the controls showed right after the fill
  std::vector<Value> opened;  // the stored record the form was filled from
};

ClassPtr gClass;

EditFrameState& frameOf(const Value& self) { return stateOf<EditFrameState>(self, "formularza edycji"); }

bool truthOf(const Value& v) { return v.isLogical() ? v.asLogical() : !isEmpty(v); }

std::vector<Value> controlValues(const Value& self) {
  std::vector<Value> values;
  const Value pole = self.asObject()->variable("Pole");
  if (!pole.isArray()) return values;
  for (std::size_t i = 1; i <= pole.size(); ++i) {
    const Value control = pole[i];
    values.push_back(control.isObject() && control.asObject()->cls()->find("PobierzDana") ? control.send("PobierzDana")
                                                                                          : Value());
  }
  return values;
}

// Makes the form's work area current, positioned on the record.
rodo::data::WorkArea& position(const EditFrameState& s, long long record) {
  rodo::data::Database& db = database();
  rodo::data::WorkArea* area = db.area(s.workspace);
  if (!area) throw Error("Obszar roboczy formularza został zamknięty");
  db.select(s.workspace);
  area->goTo(record);
  return *area;
}

// Whether the user changed anything: the form's own SaZmiany for a record
// that exists; for a new entry, whether anything was typed since the fill.
bool hasChanges(const Value& self) {
  EditFrameState& s = frameOf(self);
  try {
    if (s.record == 0) {
      const std::vector<Value> now = controlValues(self);
      if (now.size() != s.filled.size()) return true;
      for (std::size_t i = 0; i < now.size(); ++i)
        if (differs(s.filled[i], now[i])) return true;
      return false;
    }
    position(s, s.record);
    return truthOf(self.send(protocol::kSaZmiany));
  } catch (const std::exception&) {
    return true;  // when in doubt, ask
  }
}

// A picker of the form renamed an entry: a form with PoZmianieNazwy decides
// what its controls show, on its record as for the fill. What the rename put
// into a control the user had not changed counts as filled, not as a change.
bool entryRenamed(const Value& self, const std::string& table, const Value& oldName, const Value& newName) {
  EditFrameState& s = frameOf(self);
  // The rename rewrote this form's stored record too: that is this user's
  // own change, not another user's, and must not refuse the save.
  if (s.record != 0 && !s.opened.empty()) {
    const std::vector<Value> now = position(s, s.record).record();
    for (std::size_t i = 0; i < now.size() && i < s.opened.size(); ++i)
      if (!differs(s.opened[i], oldName) && !differs(now[i], newName)) s.opened[i] = now[i];
  }
  if (!self.asObject()->cls()->find(protocol::kPoZmianieNazwy)) return false;
  const std::vector<Value> before = controlValues(self);
  position(s, s.record);
  self.send(protocol::kPoZmianieNazwy, table, oldName, newName);
  const std::vector<Value> after = controlValues(self);
  for (std::size_t i = 0; i < s.filled.size() && i < before.size() && i < after.size(); ++i)
    if (!differs(s.filled[i], before[i])) s.filled[i] = after[i];
  return true;
}

void focusControl(const Value& self, std::size_t number) {
  const Value pole = self.asObject()->variable("Pole");
  if (!pole.isArray() || number < 1 || number > pole.size()) return;
  if (QWidget* w = focusWidgetOf(pole[number])) {
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
  }
}

void focusFirstControl(const Value& self) {
  const Value pole = self.asObject()->variable("Pole");
  if (!pole.isArray()) return;
  for (std::size_t i = 1; i <= pole.size(); ++i)
    if (QWidget* w = focusWidgetOf(pole[i]); w && w->isEnabled()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
}

// A label whose text would run under the control to its right (a long label
// in a large system font) wraps within the room it has, centred on its row;
// where the wrapped lines would reach a neighbouring label, its type is made
// smaller instead, so that it still fits on its one line.
void fitLabels(QWidget* area) {
  const QList<QWidget*> widgets = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* w : widgets) {
    auto* label = qobject_cast<QLabel*>(w);
    if (!label || label->wordWrap()) continue;
    const QRect g = label->geometry();
    int right = area->width();
    for (QWidget* other : widgets) {
      const QRect o = other->geometry();
      if (qobject_cast<QLabel*>(other) || o.left() <= g.left() || o.top() > g.bottom() || o.bottom() < g.top())
        continue;
      right = std::min(right, o.left());
    }
    const int room = right - g.left();
    if (room <= 0 || label->fontMetrics().horizontalAdvance(label->text()) <= room) continue;
    const int lineHeight = label->fontMetrics().height();
    const int wrapped =
        label->fontMetrics().boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, label->text()).height();
    const QRect lines(g.left(), g.center().y() - wrapped / 2, room, wrapped);
    bool crowded = false;
    for (QWidget* other : widgets)
      if (other != label && qobject_cast<QLabel*>(other)) {
        const QRect o = other->geometry();
        const int textTop = o.center().y() - lineHeight / 2;
        if (lines.intersects(QRect(o.left(), textTop, o.width(), lineHeight))) crowded = true;
      }
    if (!crowded) {
      label->setWordWrap(true);
      const int height = std::max(g.height(), wrapped);
      const int top = g.center().y() - height / 2;
      place(area, label, g.left(), area->height() - top - height, room, height);
      continue;
    }
    QFont font = label->font();
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(label->text()) > room)
      font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
    place(area, label, g.left(), area->height() - g.bottom() - 1, room, g.height());
  }
}

bool isDuplicate(const Value& self, const EditFrameState& s) {
  Object& o = *self.asObject();
  if (truthOf(o.variable("KluczPowtarzalny"))) return false;
  if (!o.cls()->find(protocol::kIstniejeKluczSQL)) return false;
  const Value condition = self.send(protocol::kIstniejeKluczSQL);
  if (!condition.isText() || trimBlanks(condition.asText()).empty()) return false;
  std::string table = o.variable("WewnetrznyZbior").toText();
  rodo::data::Database& db = database();
  if (trimBlanks(table).empty()) table = position(s, s.record).table();
  // A new entry and a clone are new records: no record is excluded.
  const long long except = (s.record == 0 || s.clone) ? 0 : s.record;
  return db.exists(table, condition.asText(), except);
}

// The dictionary names the form was filled with that another user renamed
// or deleted meanwhile (the stored record follows a rename, the form does
// not): a save that keeps one of them is refused, so the message must not
// promise it. Each as "Źródło danych „Telefon”", joined by "; ".
std::string goneDictionaryNames(const rodo::data::WorkArea& area, const std::vector<Value>& opened,
                                const std::vector<Value>& now) {
  rodo::data::Database& db = database();
  std::string gone;
  const auto& fields = area.definition().fields;
  for (std::size_t i = 0; i < now.size() && i < opened.size() && i < fields.size(); ++i) {
    if (fields[i].dictionary.empty() || !differs(opened[i], now[i]) || !opened[i].isText()) continue;
    const std::string name(trimBlanks(opened[i].asText()));
    if (name.empty()) continue;
    const rodo::tables::Table* dictionary = rodo::tables::find(fields[i].dictionary);
    if (!dictionary || dictionary->fields.empty()) continue;
    const std::string condition =
        std::string(dictionary->fields[0].name) + " = " + rodo::data::Database::literal(Value(name));
    if (db.exists(dictionary->name, condition, 0)) continue;
    gone += (gone.empty() ? "" : "; ") + std::string(dictionary->entry) + " „" + name + "”";
  }
  return gone;
}

// The labels of the form's fields; none (column names) for a form class
// that publishes no rules.
rodo::exchange::FieldLabels labelsOf(const Value& self) {
  try {
    return rodo::exchange::FieldLabels::ofFormClass(Value(self.asObject()->cls()));
  } catch (const Error&) {
    return {};
  }
}

// The record as stored now differs from what the form was filled from:
// another user saved it meanwhile. The message says what they saved.
std::string changedByOthers(const rodo::data::WorkArea& area, const rodo::exchange::FieldLabels& labels,
                            const std::vector<Value>& opened, const std::vector<Value>& now) {
  std::string fields;
  for (std::size_t i = 0; i < now.size() && i < opened.size(); ++i) {
    if (!differs(opened[i], now[i])) continue;
    std::string shown = now[i].toText();
    if (shown.size() > 80) shown = std::string(qs(shown).left(77).toUtf8()) + "…";
    fields += (fields.empty() ? "" : "; ") + labels(std::string(area.definition().fields[i].name)) + ": „" + shown + "”";
  }
  if (fields.empty()) return {};
  const std::string gone = goneDictionaryNames(area, opened, now);
  return "Rekord został w międzyczasie zmieniony przez innego użytkownika. Twoje zmiany nie zostały zapisane i "
         "pozostają w formularzu. Obecnie zapisane wartości zmienionych pól: " +
         fields + ". Aby zobaczyć cały rekord w tej postaci, zamknij formularz bez zapisywania i otwórz go ponownie" +
         (gone.empty() ? "; aby mimo to zapisać swoje wartości w miejsce tamtych, naciśnij „Zapisz” jeszcze raz."
                       : ". Tych pozycji nie ma już w słowniku (inny użytkownik zmienił ich nazwę lub je usunął): " +
                             gone +
                             "; wybierz je ponownie z listy, bo inaczej kolejne „Zapisz” zostanie odrzucone. Pozostałe "
                             "swoje wartości zapiszesz w miejsce tamtych, naciskając „Zapisz” jeszcze raz.");
}

// Appends (for a new entry or a clone) and saves in one transaction. Answers
// the saved record, or 0 when the save step wrote nothing. A record another
// user changed since the form was filled is not overwritten: the save is
// refused, told, and the next one compares with the record as it is now.
long long saveInTransaction(const Value& self, EditFrameState& s) {
  rodo::data::Database& db = database();
  long long target = 0;
  try {
    rodo::data::Database::Transaction transaction(db);
    rodo::data::WorkArea& area = position(s, s.record);
    const bool added = s.record == 0 || s.clone;
    constexpr const char* kDeleted = "Rekord został w międzyczasie usunięty; zmian nie można zapisać.";
    if (added) {
      target = area.append();
      // Nobody else sees it before the commit: nothing to read again.
      if (!db.tryLock(area.table(), target)) return 0;
      if (s.clone) rodo::data::history::markClone(db, area.table(), target, s.record);
    } else {
      if (area.atEnd()) throw Error(kDeleted);
      target = s.record;
      // The lock the save step takes again, and under it the stored record.
      if (!area.lock()) {
        if (area.atEnd()) throw Error(kDeleted);
        return 0;
      }
      const std::vector<Value> now = area.record();
      if (const std::string changed = changedByOthers(area, labelsOf(self), s.opened, now); !changed.empty()) {
        s.opened = now;
        throw Error(changed);
      }
    }
    const long long before = db.writeCount();
    self.send(protocol::kZapiszZmiany);
    if (db.writeCount() == before) return 0;  // the lock was refused: roll back the blank record
    if (rodo::data::WorkArea* saved = db.area(s.workspace); saved && saved->recno() == target)
      if (const std::string refused = db.checkDictionaryNames(*saved, added ? std::vector<Value>{} : s.opened);
          !refused.empty())
        throw Error(refused);
    transaction.commit();
    if (db.holdsLock(area.table(), target)) db.unlock(area.table(), target);
  } catch (...) {
    // Whatever the save step left locked on the record that is no more.
    if (target != 0) {
      rodo::data::WorkArea* area = db.area(s.workspace);
      if (area && db.holdsLock(area->table(), target)) db.unlock(area->table(), target);
    }
    throw;
  }
  return target;
}

// A control whose typed entry is no value (31.02.2024 in a date box) is
// told and focused before the form's own checks: it must not be saved as
// anything else.
bool refusesEntry(const Value& self) {
  const Value pole = self.asObject()->variable("Pole");
  for (std::size_t i = 1; pole.isArray() && i <= pole.size(); ++i) {
    const Value control = pole[i];
    const ControlState* state = control.isObject() ? control.asObject()->native<ControlState>() : nullptr;
    if (const std::string why = state ? state->refusedEntry() : std::string(); !why.empty()) {
      tell(why);
      focusControl(self, i);
      return true;
    }
  }
  return false;
}

void confirm(const Value& self) {
  EditFrameState& s = frameOf(self);
  try {
    if (refusesEntry(self)) return;
    if (!truthOf(self.send(protocol::kPolaWypelnione))) return;  // the form told the user why
    if (isDuplicate(self, s)) {
      tell(kDuplicateKey);
      return;
    }
    const long long saved = saveInTransaction(self, s);
    if (saved == 0) {
      if (auto* area = database().area(s.workspace)) area->refresh();
      position(s, s.record);
      tell(kLocked);
      return;
    }
    s.saved = saved;
    if (s.dialog) s.dialog->accept();
  } catch (const std::exception& e) {
    try {
      if (auto* area = database().area(s.workspace)) area->refresh();
      position(s, s.record);
    } catch (const std::exception&) {
    }
    tell(e.what());
  }
}

void run(const Value& self, Args args) {
  Object& frame = *self.asObject();
  auto state = std::make_shared<EditFrameState>();
  EditFrameState& s = *state;
  s.workspace = intOf(arg(args, 1), 0, "numeru obszaru roboczego");
  s.record = std::max<long long>(0, static_cast<long long>(arg(args, 2).isNumber() ? arg(args, 2).asInt() : 0));
  s.clone = arg(args, 4).isLogical() && arg(args, 4).asLogical() && s.record != 0;
  frame.setNative(state);
  frame.setVariable("Rekord", Value(s.record));
  frame.setVariable("Workspace", Value(s.workspace));
  if (!database().area(s.workspace))
    throw Error("Formularz: obszar roboczy " + std::to_string(s.workspace) + " nie jest otwarty");

  QWidget* parent = nullptr;
  if (BrowserView* view = browserViewOf(arg(args, 3))) parent = view->window();
  if (!parent) parent = dialogParent();
  QPointer<EditDialog> dialog = new EditDialog(parent);
  s.dialog = dialog;
  dialog->setWindowTitle(qs(arg(args, 0).toText()));
  dialog->setProperty(kHelpTopicProperty, qs(frame.cls()->name()));
  const DeleteOnReturn cleanup(dialog);

  frame.setVariable("drawingArea", wrapArea(dialog->drawingArea()));
  self.send(protocol::kTworzPola);
  const Value size = frame.variable("Rozmiar");
  QWidget* area = dialog->drawingArea();
  if (isPair(size)) {
    const Pair wh = pairOf(size, "rozmiaru formularza");
    area->setFixedSize(std::max(1, wh.first), std::max(1, wh.second));
  } else {
    area->setFixedSize(area->childrenRect().united(QRect(0, 0, 300, 200)).size());
  }
  AreaLayout::of(area)->relayout();
  fitLabels(area);

  rodo::data::WorkArea& opened = position(s, s.record);
  self.send(protocol::kWypelnijPola);
  s.filled = controlValues(self);
  if (s.record != 0) s.opened = opened.record();

  std::weak_ptr<Object> weak = self.asObject();
  dialog->onConfirm = [weak] {
    if (ObjectPtr o = weak.lock()) confirm(Value(o));
  };
  dialog->mayDiscard = [weak] {
    ObjectPtr o = weak.lock();
    if (!o) return true;
    bool discard = true;
    guarded([&] { discard = !hasChanges(Value(o)) || ask(kDiscard); });
    return discard;
  };
  dialog->enterMoves = [weak] {
    ObjectPtr o = weak.lock();
    return o && truthOf(o->variable("Poruszanie"));
  };
  dialog->entryRenamed = [weak](const std::string& table, const Value& oldName, const Value& newName) {
    ObjectPtr o = weak.lock();
    return o && entryRenamed(Value(o), table, oldName, newName);
  };
  focusFirstControl(self);
  dialog->exec();
  s.dialog = nullptr;
}

}  // namespace

long long savedRecordOf(const Value& form) {
  if (!form.isObject()) return 0;
  auto* s = form.asObject()->native<EditFrameState>();
  return s ? s->saved : 0;
}

std::optional<long long> editedRecordOf(const Value& form) {
  if (!form.isObject()) return std::nullopt;
  auto* s = form.asObject()->native<EditFrameState>();
  if (!s) return std::nullopt;
  return s->clone ? 0 : s->record;
}

QWidget* dialogOf(const Value& form) {
  if (!form.isObject()) return nullptr;
  auto* s = form.asObject()->native<EditFrameState>();
  return s ? s->dialog.data() : nullptr;
}

ClassPtr editFormClass() {
  return onceClass(gClass, "OknoEdycji", rootClass(), [](Class& c) {
    c.addVariable("Pole", Value::array(std::size_t{0}));
    c.addVariable("Poruszanie", Value(false));
    c.addVariable("KluczPowtarzalny", Value(false));
    c.addVariable("Rozmiar");
    c.addVariable("WewnetrznyZbior", Value(""));
    c.addVariable("Rekord", Value(0));
    c.addVariable("Workspace", Value(0));
    c.addVariable("drawingArea");
    c.addMethod("init", MethodKind::Instance, answeringSelf(run));
    c.addMethod(std::string(protocol::kDodajPrzycisk), MethodKind::Instance,
                answeringSelf([](const Value& self, Args args) {
                  EditFrameState& s = frameOf(self);
                  if (!s.dialog) throw Error("DodajPrzycisk: formularz nie ma okna");
                  const Value action = arg(args, 1);
                  if (!action.isBlock()) throw Error("DodajPrzycisk: drugim argumentem musi być blok akcji");
                  const long long code = arg(args, 2).isNumber() ? arg(args, 2).asInt() : 0;
                  const std::optional<int> key = code ? qtKeyOf(code) : std::nullopt;
                  if (code && !key) throw Error("Nieznany kod klawisza: " + std::to_string(code));
                  s.dialog->addButton(qs(arg(args, 0).toText()), key ? QKeySequence(*key) : QKeySequence(),
                                      [action] { guarded([&] { action.call(); }); });
                }));
    c.addMethod(std::string(protocol::kNieprawidlowePole), MethodKind::Instance,
                answeringSelf([](const Value& self, Args args) {
                  tell(arg(args, 0).toText());
                  focusControl(self, static_cast<std::size_t>(std::max(0, intOf(arg(args, 1), 0, "numeru pola"))));
                }));
  });
}

}  // namespace rodo::ui::detail
