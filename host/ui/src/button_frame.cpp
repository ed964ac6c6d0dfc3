// RAMKAPRZYCISKOW: a row of buttons along the bottom of a drawing area.
// dodaj(caption, image number, empty, action) answers a button (class
// Przycisk), whose skrotKlawiszowy(key code) binds a window-wide key.
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "classes.h"
#include "controls.h"
#include "rodo/ui/geometry.h"
#include "rodo/ui/keys.h"

namespace rodo::ui::detail {
namespace {

// The 32 of a button plus the layout's top and bottom margins of 6 each make these 44, so the two
// heights and the margins set in init have to change together.
constexpr int kFrameHeight = 44;
constexpr int kButtonHeight = 32;

// The script object may outlive the widget, which Qt deletes along with its drawing area. The
// QPointer turns null then, and the methods test it before touching the frame.
struct FrameState : NativeState {
  QPointer<QWidget> frame;
};

struct ButtonState : NativeState {
  QPointer<QPushButton> button;
  Value action;
};

ClassPtr gFrameClass;
ClassPtr gButtonClass;

FrameState& frameOf(const Value& self) { return detail::stateOf<FrameState>(self, "ramki przycisków"); }
ButtonState& buttonOf(const Value& self) { return detail::stateOf<ButtonState>(self, "przycisku"); }

// Turns a button already deleted by Qt into an error for the caller. The reference it returns is
// meant for the current call only and should not be stored.
QPushButton& liveButton(const Value& self) {
  ButtonState& s = buttonOf(self);
  if (!s.button) throw Error("Przycisk już nie istnieje");
  return *s.button;
}

}  // namespace

ClassPtr buttonClass() {
  return onceClass(gButtonClass, "Przycisk", rootClass(), [](Class& c) {
    c.addMethod("skrotKlawiszowy", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  QPushButton& button = liveButton(self);
                  const long long code = intOf(arg(args, 0), 0, "kodu klawisza");
                  // Looked up before anything is created, so an unknown code throws and leaves the
                  // button without a new shortcut or tooltip.
                  const std::optional<int> key = qtKeyOf(code);
                  if (!key) throw Error("Nieznany kod klawisza: " + std::to_string(code));
                  const QKeySequence sequence(*key);
                  // Each call adds one more shortcut and the earlier ones keep working, while the
                  // tooltip names just the latest key.
                  auto* shortcut = new QShortcut(sequence, button.window());
                  shortcut->setContext(Qt::WindowShortcut);
                  shortcut->setWhatsThis(button.text());  // named in "Skróty klawiszowe"
                  QPointer<QPushButton> target(&button);
                  QObject::connect(shortcut, &QShortcut::activated, &button, [target] {
                    // The shortcut belongs to the window, so it can fire while the button is
                    // hidden or disabled; this test keeps the key from doing what the mouse could
                    // not.
                    if (target && target->isEnabled() && target->isVisible()) target->click();
                  });
                  // The window may not be the button's final one yet; the
                  // shortcut dies with the button either way.
                  QObject::connect(&button, &QObject::destroyed, shortcut, &QObject::deleteLater);
                  const QString keyName = sequence.toString(QKeySequence::NativeText);
                  button.setToolTip(button.text() + QStringLiteral(" (") + keyName + QLatin1Char(')'));
                }));
    c.addMethod("enable", MethodKind::Instance,
                answeringSelf([](const Value& self, Args) { liveButton(self).setEnabled(true); }));
    c.addMethod("disable", MethodKind::Instance,
                answeringSelf([](const Value& self, Args) { liveButton(self).setEnabled(false); }));
    c.addMethod("caption", MethodKind::Accessor,
                [](const Value& self, Args) -> Value { return utf8(liveButton(self).text()); });
  });
}

// Calls go in the order init, dodaj for each button, then rozmiesc. Buttons added later are not
// counted in the widths until rozmiesc runs again.
ClassPtr buttonFrameClass() {
  return onceClass(gFrameClass, "RAMKAPRZYCISKOW", rootClass(), [](Class& c) {
    c.addMethod("init", MethodKind::Instance, answeringSelf([](const Value& self, Args args) {
                  QWidget* area = areaWidget(arg(args, 0));
                  if (!area) throw Error("RAMKAPRZYCISKOW: pierwszym argumentem musi być obszar rysowania");
                  auto state = std::make_shared<FrameState>();
                  auto* frame = new QWidget(area);
                  frame->setObjectName(QStringLiteral("ramkaPrzyciskow"));
                  auto* layout = new QHBoxLayout(frame);
                  layout->setContentsMargins(5, 6, 5, 6);
                  layout->setSpacing(6);
                  // The stretch stays the last item and takes the spare room, which keeps the
                  // buttons together at the left.
                  layout->addStretch(1);
                  place(area, frame, 0, 0, 0, kFrameHeight, Anchor::BottomStrip);
                  frame->show();
                  state->frame = frame;
                  self.asObject()->setNative(std::move(state));
                }));
    c.addMethod("dodaj", MethodKind::Instance, [](const Value& self, Args args) -> Value {
      FrameState& s = frameOf(self);
      if (!s.frame) throw Error("Ramka przycisków już nie istnieje");
      auto* button = new QPushButton(toWidgetText(arg(args, 0)), s.frame);
      button->setIcon(iconOf(intOf(arg(args, 1), 0, "numeru obrazka")));
      // In a dialog, an auto-default button would be pressed by Enter while it has the focus, or
      // could become the dialog's default button.
      button->setAutoDefault(false);
      button->setMinimumHeight(kButtonHeight);
      auto* layout = static_cast<QHBoxLayout*>(s.frame->layout());
      // With two buttons present the layout counts 3 items, so the new one goes in at index 2 and
      // the stretch moves to 3.
      layout->insertWidget(layout->count() - 1, button);  // before the stretch
      auto object = std::make_shared<Object>(buttonClass());
      auto state = std::make_shared<ButtonState>();
      state->button = button;
      state->action = arg(args, 3);
      // The handler captures its own copy, so a click works even after the script has dropped the
      // button object. An action that is not a block makes the click do nothing.
      const Value action = state->action;
      QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action.isBlock()) guarded([&] { action.call(); });
      });
      object->setNative(std::move(state));
      return Value(ObjectPtr(object));
    });
    c.addMethod("rozmiesc", MethodKind::Instance, answeringSelf([](const Value& self, Args) {
                  FrameState& s = frameOf(self);
                  // A frame already gone is passed over quietly here, whereas dodaj throws.
                  if (!s.frame) return;
                  // Equal widths, wide enough for the widest caption, while the
                  // row holds them so; else each as wide as its caption. The
                  // drawing area (and so its window) is kept wide enough for the
                  // row, so that no caption is cut.
                  const auto buttons = s.frame->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
                  QLayout* layout = s.frame->layout();
                  const QMargins margins = layout->contentsMargins();
                  const auto count = static_cast<int>(buttons.size());
                  // Three buttons give 5 + 5 + 6 * 2 = 22. The max keeps an empty row from
                  // subtracting a gap.
                  const int gaps = margins.left() + margins.right() + layout->spacing() * std::max(0, count - 1);
                  int widest = 0, natural = 0;
                  for (QPushButton* b : buttons) {
                    widest = std::max(widest, b->sizeHint().width());
                    natural += b->sizeHint().width();
                  }
                  QWidget* area = s.frame->parentWidget();
                  // Captions needing 80, 100 and 120 take 3 * 120 + 22 = 382 when equal: an area
                  // of 400 gives each button 120, while one of 350 leaves them their own widths,
                  // 322 in all.
                  const bool equal = !area || widest * count + gaps <= area->width();
                  for (QPushButton* b : buttons) b->setMinimumWidth(equal ? widest : b->sizeHint().width());
                  // The area's minimum is only ever raised, so a larger one set elsewhere stands.
                  if (area) area->setMinimumWidth(std::max(area->minimumWidth(), (equal ? widest * count : natural) + gaps));
                  layout->activate();
                  s.frame->show();
                }));
  });
}

}  // namespace rodo::ui::detail
