// NAPIS: a label, created at once by new(area, {x, y}, text).
#include <QLabel>

#include "classes.h"
#include "controls.h"

namespace rodo::ui::detail {
namespace {

ClassPtr gClass;

// Labels stand as high as a one-line control, text centred, so that a label
// and its control at the same y line up.
constexpr int kRowHeight = 20;

}  // namespace

ClassPtr labelClass() {
  return onceClass(gClass, "NAPIS", controlClass(), [](Class& c) {
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  ControlState& s = initControl<ControlState>(self, args, false, "NAPIS");
                  auto* label = new QLabel(toWidgetText(arg(args, 2)), s.area);
                  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                  s.height = std::max(kRowHeight, label->sizeHint().height());
                  showControl(s, label);
                }));
    c.addMethod("UstawDana", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  ControlState& s = controlState(self, "UstawDana");
                  if (auto* label = qobject_cast<QLabel*>(s.widget.data())) label->setText(toWidgetText(arg(args, 0)));
                }));
    c.addMethod("PobierzDana", MethodKind::Instance, [](const Value& self, Args) -> Value {
      ControlState& s = controlState(self, "PobierzDana");
      auto* label = qobject_cast<QLabel*>(s.widget.data());
      return label ? Value(utf8(label->text())) : Value("");
    });
  });
}

}  // namespace rodo::ui::detail
