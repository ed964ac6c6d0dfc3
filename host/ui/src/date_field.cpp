// POLEDATY: a date box showing today's date when created. mozeBycPuste()
// before create() lets the user leave it empty; UstawPustaDana() shows the
// empty date either way.
#include "classes.h"
#include "controls.h"
#include "date_edit.h"
#include "rodo/runtime/functions.h"

namespace rodo::ui::detail {
namespace {

struct DateFieldState : ControlState {
  bool allowEmpty = false;
  Date date;  // until create(), and as the state of a box that is gone
};

ClassPtr gClass;

DateEdit* editOf(DateFieldState& s) { return dynamic_cast<DateEdit*>(s.widget.data()); }

Date dateOf(const Value& value) {
  if (value.isNil()) return Date::empty();
  if (value.isDate()) return value.asDate();
  if (value.isText()) {
    const std::string_view text = trimBlanks(value.asText());
    if (text.empty()) return Date::empty();
    if (auto iso = Date::fromIso(text)) return *iso;
    const auto typed = DateEdit::parse(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (typed && !typed->isEmpty()) return *typed;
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
  });
}

}  // namespace rodo::ui::detail
