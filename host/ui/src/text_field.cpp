// POLETEKSTOWE: a one-line text box with an input limit in characters.
#include <QLineEdit>

#include "classes.h"
#include "controls.h"

namespace rodo::ui::detail {
namespace {

struct TextFieldState : ControlState {
  int limit = 0;  // 0: none
  // The value last given by UstawDana; it comes back unchanged from
  // PobierzDana until the user edits the box, so that a stored text the box
  // cannot show exactly (line breaks) is not taken for a change.
  Value original = Value("");
};

ClassPtr gClass;

QLineEdit* editOf(TextFieldState& s) { return qobject_cast<QLineEdit*>(s.widget.data()); }

void setText(TextFieldState& s, const Value& value) {
  s.original = value.isNil() ? Value("") : value;
  if (QLineEdit* edit = editOf(s)) {
    QString text = toWidgetText(s.original);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    edit->setText(text);  // clears the modified flag
  }
}

}  // namespace

ClassPtr textFieldClass() {
  return onceClass(gClass, "POLETEKSTOWE", controlClass(), [](Class& c) {
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  auto& s = initControl<TextFieldState>(self, args, true, "POLETEKSTOWE");
                  s.limit = std::max(0, intOf(arg(args, 3), 0, "ograniczenia długości"));
                }));
    c.addMethod("create", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  auto& s = stateOf<TextFieldState>(self, "create");
                  if (s.widget) return;
                  auto* edit = new QLineEdit(s.area);
                  // QLineEdit counts UTF-16 units; every Polish letter is one.
                  if (s.limit > 0) edit->setMaxLength(s.limit);
                  showControl(s, edit);
                  setText(s, s.original);
                }));
    c.addMethod("UstawDana", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  setText(stateOf<TextFieldState>(self, "UstawDana"), arg(args, 0));
                }));
    c.addMethod("PobierzDana", MethodKind::Instance, [](const Value& self, Args) -> Value {
      auto& s = stateOf<TextFieldState>(self, "PobierzDana");
      QLineEdit* edit = editOf(s);
      if (!edit || !edit->isModified()) return s.original.isText() ? s.original : Value(s.original.toText());
      return Value(utf8(edit->text()));
    });
  });
}

}  // namespace rodo::ui::detail
