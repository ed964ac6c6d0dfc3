/*
 * Makes the client list available to programs as a class whose objects go through two stages.
 * "init" checks the arguments and stores place and size, and "create" builds the widget from them.
 * A text set in between waits in the state and is handed to the widget. The widgets get their
 * names through the one database pointer set by install() and cleared by uninstall().
 */
#include <QPointer>
#include <mutex>

#include "client_combo.h"
#include "rodo/client/client.h"
#include "rodo/data/database.h"
#include "rodo/runtime/functions.h"
#include "rodo/ui/area.h"

namespace rodo::client {
namespace {

data::Database* installedDb = nullptr;

// What a client control keeps besides the common control state: the text
// given before create().
struct ClientState : ui::ControlState {
  QString pending;
};

// The dynamic_cast catches objects that carry the state of some other control.
ClientState& stateOf(const Value& self, const char* message) {
  auto* s = dynamic_cast<ClientState*>(&ui::controlState(self, message));
  if (!s) throw Error(std::string("POLEKLIENTA: ") + message + " wysłano do obiektu, który nie jest polem klienta");
  return *s;
}

// Null until "create" has made the widget; setValue() and value() then use the pending text.
ClientCombo* comboOf(const ClientState& s) { return dynamic_cast<ClientCombo*>(s.widget.data()); }

// Looks at the pointer on each call, so a control still open after uninstall() gets an empty list.
QStringList registeredNames() {
  QStringList names;
  if (installedDb)
    for (const std::string& n : clientNames(*installedDb)) names << QString::fromStdString(n);
  return names;
}

// Arrays count from 1 here, while Args counts from 0: {10, 5} has 10 in v[1] and 5 in v[2].
bool isPair(const Value& v) { return v.isArray() && v.size() == 2 && v[1].isNumber() && v[2].isNumber(); }

Value init(const Value& self, Args args) {
  auto state = std::make_shared<ClientState>();
  state->area = args.size() > 0 ? ui::areaWidget(args[0]) : nullptr;
  if (!state->area) throw Error("POLEKLIENTA: pierwszym argumentem musi być obszar rysowania");
  if (args.size() < 2 || !isPair(args[1])) throw Error("POLEKLIENTA: drugim argumentem musi być położenie {x, y}");
  state->x = static_cast<int>(args[1][1].asInt());
  state->y = static_cast<int>(args[1][2].asInt());
  // The size may be left out or given as nil; the state then keeps its own defaults.
  if (args.size() > 2 && !args[2].isNil()) {
    if (!isPair(args[2])) throw Error("POLEKLIENTA: trzecim argumentem musi być rozmiar {szerokość, wysokość}");
    state->width = static_cast<int>(args[2][1].asInt());
    state->height = static_cast<int>(args[2][2].asInt());
  }
  // Attached after all checks, so a failed "init" leaves no half-filled state on the object.
  self.asObject()->setNative(state);
  return self;
}

Value create(const Value& self, Args) {
  ClientState& s = stateOf(self, "create");
  // A second "create" changes nothing.
  if (s.widget) return self;
  if (!s.area) throw Error("POLEKLIENTA: obszar rysowania pola już nie istnieje");
  auto* combo = new ClientCombo(s.area, registeredNames);  // owned by the area
  combo->setText(s.pending);
  ui::showControl(s, combo);
  return self;
}

Value setValue(const Value& self, Args args) {
  ClientState& s = stateOf(self, "UstawDana");
  // Called without an argument, it clears the text.
  const QString text = args.empty() ? QString() : QString::fromStdString(args[0].toText());
  if (ClientCombo* combo = comboOf(s))
    combo->setText(text);
  else
    s.pending = text;
  return self;
}

Value value(const Value& self, Args) {
  ClientState& s = stateOf(self, "PobierzDana");
  const ClientCombo* combo = comboOf(s);
  return Value((combo ? combo->text() : s.pending).toStdString());
}

}  // namespace

ClassPtr clientFieldClass() {
  // The lock lets one caller build the class; later calls get the same one, also after uninstall()
  // and a new install().
  std::lock_guard lock(classLock());
  static ClassPtr cls;
  if (cls) return cls;
  ClassPtr c = Class::create("PoleKlienta", ui::controlClass());
  c->addMethod("init", MethodKind::Instance, init);
  c->addMethod("create", MethodKind::Instance, create);
  c->addMethod("UstawDana", MethodKind::Instance, setValue);
  c->addMethod("PobierzDana", MethodKind::Instance, value);
  c->close();
  Value(c).send("initClass");
  // Kept only after "initClass" has returned, so a setup that throws is not remembered.
  cls = c;
  return cls;
}

void install(data::Database& db) {
  installedDb = &db;
  announce("POLEKLIENTA", [](Args) { return Value(clientFieldClass()); });
}

void uninstall() {
  withdraw("POLEKLIENTA");
  installedDb = nullptr;
}

}  // namespace rodo::client
