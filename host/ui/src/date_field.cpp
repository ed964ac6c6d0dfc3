// POLEDATY: a date box showing today's date when created. mozeBycPuste()
// before create() lets the user leave it empty; UstawPustaDana() shows the
// empty date either way. The block set as `zmieniona` runs whenever the
// user's typing makes a whole date (or empties a box that may be empty), so
// that a form can show what follows from it. PobierzDana refuses (an Error naming the field)
// while the user's entry is no date, rather than answer another one.
#include "classes.h"
#include "controls.h"
#include "date_edit.h"
#include "rodo/runtime/functions.h"

namespace rodo::ui::detail {
namespace {

DateEdit* editOf(const ControlState& s) { return dynamic_cast<DateEdit*>(s.widget.data()); }

struct DateFieldState : ControlState {
  bool allowEmpty = false;
  Value changed;  // the `zmieniona` block
  Date date;      // until create(), and as the state of a box that is gone
  std::string refusedEntry() const override {
    const DateEdit* edit = editOf(*this);
    return edit ? utf8(edit->refusal()) : std::string();
  }
};

ClassPtr gClass;

Date dateOf(const Value& value) {
  if (value.isNil()) return Date::empty();
  if (value.isDate()) return value.asDate();
  if (value.isText()) {
    const std::string_view text = trimBlanks(value.asText());
    if (text.empty()) return Date::empty();
    if (auto iso = Date::fromIso(text)) return *iso;
    if (auto shown = Date::fromDisplay(text)) return *shown;
  }
  throw Error("Pole daty nie przyjmuje wartości: " + value.toText());
}

void setDate(DateFieldState& s, Date date) {
  s.date = date;
  if (DateEdit* edit = editOf(s)) edit->setDate(date);
}

}  // namespace

ClassPtr dateFieldClass() {
  return onceClass(gClass, "POLEDATY", controlClass(), [](Class& c) {
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  auto& s = initControl<DateFieldState>(self, args, false, "POLEDATY");
                  s.date = today();
                }));
    c.addMethod("mozeBycPuste", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  auto& s = stateOf<DateFieldState>(self, "mozeBycPuste");
                  if (s.widget) throw Error("mozeBycPuste trzeba wysłać przed create");
                  s.allowEmpty = true;
                }));
    c.addMethod("create", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  auto& s = stateOf<DateFieldState>(self, "create");
                  if (s.widget) return;
                  auto* edit = new DateEdit(s.allowEmpty, s.area);
                  const int width = edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 36;
                  s.width = s.width > 0 ? s.width : width;
                  s.height = s.height > 0 ? s.height : 20;
                  edit->setDate(s.date);
                  // textEdited comes from the user's typing only, not from setDate.
                  std::weak_ptr<Object> weak = self.asObject();
                  QObject::connect(edit, &QLineEdit::textEdited, edit, [weak, edit] {
                    ObjectPtr object = weak.lock();
                    auto* state = object ? object->native<DateFieldState>() : nullptr;
                    if (!state || !edit->refusal().isEmpty()) return;
                    const Value action = state->changed;
                    if (action.isBlock()) guarded([&] { action.call(); });
                  });
                  showControl(s, edit);
                }));
    c.addMethod("UstawPustaDana", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  setDate(stateOf<DateFieldState>(self, "UstawPustaDana"), Date::empty());
                }));
    c.addMethod("UstawDana", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  setDate(stateOf<DateFieldState>(self, "UstawDana"), dateOf(arg(args, 0)));
                }));
    c.addMethod("PobierzDana", MethodKind::Instance, [](const Value& self, Args) -> Value {
      auto& s = stateOf<DateFieldState>(self, "PobierzDana");
      if (DateEdit* edit = editOf(s)) return Value(edit->date());
      return Value(s.date);
    });
    c.addMethod("zmieniona", MethodKind::Setter, [](const Value& self, Args args) -> Value {
      stateOf<DateFieldState>(self, "zmieniona").changed = arg(args, 0);
      return {};
    });
  });
}

}  // namespace rodo::ui::detail
