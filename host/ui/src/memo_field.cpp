// POLEOPISU: a multi-line text box. Enter starts a new line; Tab moves on.
#include <QPlainTextEdit>

#include "classes.h"
#include "controls.h"

namespace rodo::ui::detail {
namespace {

struct MemoFieldState : ControlState {
  // As in the text box: unchanged until the user edits, so that CR LF line
  // ends of a stored text are not taken for a change.
  Value original = Value("");
};

ClassPtr gClass;

QPlainTextEdit* editOf(MemoFieldState& s) { return qobject_cast<QPlainTextEdit*>(s.widget.data()); }

void setText(MemoFieldState& s, const Value& value) {
  s.original = value.isNil() ? Value("") : value;
  if (QPlainTextEdit* edit = editOf(s)) {
    edit->setPlainText(toWidgetText(s.original));
    edit->document()->setModified(false);
  }
}

}  // namespace

ClassPtr memoFieldClass() {
  return onceClass(gClass, "POLEOPISU", controlClass(), [](Class& c) {
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  initControl<MemoFieldState>(self, args, true, "POLEOPISU");
                }));
    c.addMethod("create", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  auto& s = stateOf<MemoFieldState>(self, "create");
                  if (s.widget) return;
                  auto* edit = new QPlainTextEdit(s.area);
                  edit->setTabChangesFocus(true);
                  showControl(s, edit);
                  setText(s, s.original);
                }));
    c.addMethod("UstawDana", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  setText(stateOf<MemoFieldState>(self, "UstawDana"), arg(args, 0));
                }));
    c.addMethod("PobierzDana", MethodKind::Instance, [](const Value& self, Args) -> Value {
      auto& s = stateOf<MemoFieldState>(self, "PobierzDana");
      QPlainTextEdit* edit = editOf(s);
      if (!edit || !edit->document()->isModified())
        return s.original.isText() ? s.original : Value(s.original.toText());
      return Value(utf8(edit->toPlainText()));
    });
  });
}

}  // namespace rodo::ui::detail
