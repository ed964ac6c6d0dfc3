// POLEZAZNACZENIA: a check box whose value is a logical. Its `selected`
// action runs only when the user changes the box, never on UstawDana.
#include <QCheckBox>

#include "classes.h"
#include "controls.h"

namespace rodo::ui::detail {
namespace {

// The value lives in two places: in the box once create() has made it, and in this state, which
// answers for it before that.
struct CheckFieldState : ControlState {
  QString caption;
  // Set by UstawDana and by the user's clicks, so it stays level with the box and can stand in for
  // it whenever boxOf() finds none.
  bool checked = false;
  Value selected;  // the action run on the user's change
};

ClassPtr gClass;

// Null until create() has run, so callers must test the result.
QCheckBox* boxOf(CheckFieldState& s) { return qobject_cast<QCheckBox*>(s.widget.data()); }

// A logical counts as it is; any other value counts as true unless it is empty.
bool truthOf(const Value& value) { return value.isLogical() ? value.asLogical() : !isEmpty(value); }

}  // namespace

ClassPtr checkFieldClass() {
  return onceClass(gClass, "POLEZAZNACZENIA", controlClass(), [](Class& c) {
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  // No size is read (false), which leaves the third argument free for the caption:
                  // new(area, {x, y}, caption).
                  auto& s = initControl<CheckFieldState>(self, args, false, "POLEZAZNACZENIA");
                  s.caption = toWidgetText(arg(args, 2));
                }));
    c.addMethod("create", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  auto& s = stateOf<CheckFieldState>(self, "create");
                  // A repeated create() keeps the first box and its connection instead of laying a
                  // second one over it.
                  if (s.widget) return;
                  auto* box = new QCheckBox(s.caption, s.area);
                  box->setChecked(s.checked);
                  // clicked() is emitted for the user's mouse and key changes
                  // only, not for setChecked().
                  std::weak_ptr<Object> weak = self.asObject();
                  // The box is the connection's context, so the handler goes away with it. The
                  // handler holds the object weakly, so the connection alone does not keep the
                  // object alive.
                  QObject::connect(box, &QCheckBox::clicked, box, [weak](bool checked) {
                    ObjectPtr object = weak.lock();
                    if (!object) return;
                    auto* state = object->native<CheckFieldState>();
                    if (!state) return;
                    state->checked = checked;
                    // Held in a local, so an action that assigns a new `selected` while it runs
                    // does not replace the block being called.
                    const Value action = state->selected;
                    if (action.isBlock()) guarded([&] { action.call(); });
                  });
                  showControl(s, box);
                }));
    c.addMethod("UstawDana", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  auto& s = stateOf<CheckFieldState>(self, "UstawDana");
                  // Recorded even without a box; create() then applies it to the new one.
                  s.checked = truthOf(arg(args, 0));
                  if (QCheckBox* box = boxOf(s)) box->setChecked(s.checked);
                }));
    c.addMethod("PobierzDana", MethodKind::Instance, [](const Value& self, Args) -> Value {
      auto& s = stateOf<CheckFieldState>(self, "PobierzDana");
      if (QCheckBox* box = boxOf(s)) return Value(box->isChecked());
      return Value(s.checked);
    });
    c.addMethod("selected", MethodKind::Setter, [](const Value& self, Args args) -> Value {
      stateOf<CheckFieldState>(self, "selected").selected = arg(args, 0);
      return {};
    });
    c.addMethod("selected", MethodKind::Accessor,
                [](const Value& self, Args) -> Value { return stateOf<CheckFieldState>(self, "selected").selected; });
  });
}

}  // namespace rodo::ui::detail
