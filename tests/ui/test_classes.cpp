/*
 * Builds the edit forms and the register that the window tests run, as runtime classes derived
 * from the host's OknoEdycji and Plan. The form hooks are plain functions attached by name; each
 * logs its call in one shared HookLog before doing its work, so tests can check both the order of
 * the calls and the state they met. TworzPola has to run first, because the other hooks reach the
 * controls through the Pole array it fills. The register ties a browser and a button frame to the
 * same form class, and each class is created once, on first use.
 */
#include "test_classes.h"

#include <mutex>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/ui/area.h"

namespace rodo::test {
namespace {

using rodo::host::field;
using rodo::host::hostClass;

// The element of the form's shared Pole array (a reference into it).
Value& pole(const Value& self, std::size_t i) { return self.get("Pole")[i]; }

// Pole must exist before its elements are assigned, and drawingArea must already be set on the
// form. Positions count from the bottom: in a 215-high area a control at y 160 with height 20 has
// its top at 215 - 160 - 20 = 35. What gets stored in Pole is the answer of the last call in each
// chain, the control itself.
Value tworzPola(const Value& self, Args) {
  hookLog().calls.push_back("TworzPola");
  self.set("Pole", Value::array(2));
  self.set("Poruszanie", true);
  self.set("Rozmiar", Value::array({565, 215}));
  self.set("WewnetrznyZbior", "ZGODA");
  const Value area = self.get("drawingArea");
  hostClass("NAPIS").send("new", area, Value::array({10, 160}), "Nazwa");
  pole(self, 1) = hostClass("POLETEKSTOWE")
                      .send("new", area, Value::array({100, 160}), Value::array({450, 20}), 25)
                      .send("create")
                      .send("wymagane");
  hostClass("NAPIS").send("new", area, Value::array({10, 130}), "Treść");
  pole(self, 2) = hostClass("POLEOPISU")
                      .send("new", area, Value::array({100, 40}), Value::array({450, 110}))
                      .send("create")
                      .send("wymagane");
  return self;
}

// Adds only the flag, so the log still shows a single TworzPola call.
Value tworzPolaRepeatable(const Value& self, Args args) {
  tworzPola(self, args);
  self.set("KluczPowtarzalny", true);
  return self;
}

Value wypelnijPola(const Value& self, Args) {
  HookLog& log = hookLog();
  log.calls.push_back("WypelnijPola");
  // The size and the current record are logged before the early return below, so they are known
  // for a new record too. Without an area widget the sizes keep their former values.
  if (QWidget* area = ui::areaWidget(self.get("drawingArea"))) {
    log.fillWidth = area->width();
    log.fillHeight = area->height();
  }
  log.fillArea = rodo::host::currentArea();
  log.fillRecord = rodo::host::recordNumber();
  // Rekord 0 stands for a record not yet stored: there is nothing to load, and the controls stay
  // as they were created.
  if (self.get("Rekord").asInt() == 0) return self;
  pole(self, 1).send("UstawDana", field("ZGODA"));
  pole(self, 2).send("UstawDana", field("TRESC"));
  return self;
}

Value saZmiany(const Value& self, Args) {
  hookLog().calls.push_back("SaZmiany");
  // field() reads from the current work area, so the form's own has to be selected before stored
  // and entered values are compared.
  rodo::host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  return differs(field("ZGODA"), pole(self, 1).send("PobierzDana")) ||
         differs(field("TRESC"), pole(self, 2).send("PobierzDana"));
}

Value polaWypelnione(const Value& self, Args) {
  hookLog().calls.push_back("PolaWypelnione");
  // Checking stops at the first empty control, so one message appears at a time. The number sent
  // with it is the control's index in Pole.
  if (isEmpty(pole(self, 1).send("PobierzDana"))) {
    self.send("NieprawidlowePole", "Pole nazwy zgody nie zostało wypełnione", 1);
    return false;
  }
  if (isEmpty(pole(self, 2).send("PobierzDana"))) {
    self.send("NieprawidlowePole", "Pole treści zgody nie zostało wypełnione", 2);
    return false;
  }
  return true;
}

Value zapiszZmiany(const Value& self, Args) {
  HookLog& log = hookLog();
  log.calls.push_back("ZapiszZmiany");
  rodo::host::selectArea(static_cast<int>(self.get("Workspace").asInt()));
  // Noted before the lock is tried, so the log names the record even when the lock is refused and
  // nothing is written.
  log.saveRecord = rodo::host::recordNumber();
  if (!rodo::host::recLock()) return self;
  rodo::host::setField("ZGODA", pole(self, 1).send("PobierzDana"));
  rodo::host::setField("TRESC", pole(self, 2).send("PobierzDana"));
  rodo::host::recUnlock();
  return self;
}

Value istniejeKluczSQL(const Value& self, Args) {
  hookLog().calls.push_back("IstniejeKluczSQL");
  // The condition is built from the name as it stands in the control, not from the stored record.
  return rodo::host::xqlParse("ZGODA = {1}", pole(self, 1).send("PobierzDana"));
}

// init hands every argument unchanged to OknoEdycji's init.
Value forwardInit(const Value& self, Args args) {
  // Looks for the class that defines this init, starting at the object's own class, and sends from
  // the parent of that class. For EdycjaTestowa this is OknoEdycji; sending to the object itself
  // would end up here again.
  const Class* own = self.asObject()->cls().get();
  while (own && !own->ownMethod("init")) own = own->parent().get();
  sendFrom(own->parent(), self, "init", args);
  return self;
}

// The forms differ only in their name, in the TworzPola they get and in whether IstniejeKluczSQL
// exists at all. Methods are added before close() completes the class.
ClassPtr makeForm(const char* name, bool withKey, MethodFn create) {
  ClassPtr cls = Class::create(name, hostClass("OknoEdycji").asClass());
  cls->addMethod("TworzPola", MethodKind::Instance, std::move(create));
  cls->addMethod("SaZmiany", MethodKind::Instance, saZmiany);
  cls->addMethod("ZapiszZmiany", MethodKind::Instance, zapiszZmiany);
  cls->addMethod("PolaWypelnione", MethodKind::Instance, polaWypelnione);
  cls->addMethod("WypelnijPola", MethodKind::Instance, wypelnijPola);
  if (withKey) cls->addMethod("IstniejeKluczSQL", MethodKind::Instance, istniejeKluczSQL);
  cls->addMethod("init", MethodKind::Instance, forwardInit);
  cls->close();
  return cls;
}

Value registerInit(const Value& self, Args args) {
  // Takes the parent of the object's class as Plan, which holds for direct instances of
  // RejestrTestowy but not for a class derived from it.
  const ClassPtr plan = self.asObject()->cls()->parent();
  // When Plan refuses the window, as it does while number 901 is open, init stops before any
  // browser or button is created.
  if (!sendSuper(plan, self, "Init", args.empty() ? Value() : args[0], Value::array({600, 400}), "Rejestr testowy",
                 Value(), kTestRegisterWindow)
           .asLogical())
    return {};
  self.set("oOknoEdycji", Value(testFormClass()));
  self.set("cTabela", "ZGODA");
  const Value browser =
      hostClass("PROSTAPRZEGLADARKA")
          .send("new", self.get("drawingArea"), self, Value::array({5, 52}), Value(), self.get("cTabela"))
          .send("create");
  self.set("Przegladarka", browser);
  browser.set("wiersze", 2);
  // Read right after the browser's create, before anything else can select another area. The print
  // job is expected to use this same number.
  self.set("WorkSpace", rodo::host::currentArea());
  browser.send("addColumn", rodo::host::fieldAccessor("ZGODA", "C"), 25, "Nazwa\rzgody", "C", Value(), 1);
  browser.send("addColumn", rodo::host::fieldAccessor("TRESC", "C"), 40, "Treść", "C", Value(), Value());
  // Has to be set before the Edytuj button below, which takes over this very block. Choosing a
  // row, pressing the button and F4 thus all run edytuj.
  browser.set("ItemSelected",
              makeBlock(self, [](const Value& form, Args) { return form.send("edytuj", "Edycja zgody"); }));
  browser.set("setInputFocus", browser.get("itemMarked"));
  const Value frame = hostClass("RAMKAPRZYCISKOW").send("new", self.get("drawingArea"));
  self.set("Ramka", frame);
  // The shortcut is sent to what dodaj answers, so it belongs to the button just added. Key codes
  // are 65536 plus the virtual-key code: 65649 is 65536 + 113, F2.
  frame
      .send("dodaj", "Nowy", 6, Value(),
            makeBlock(self, [](const Value& form, Args) { return form.send("nowy", "Nowa zgoda"); }))
      .send("skrotKlawiszowy", 65649);
  frame
      .send("dodaj", "Klonuj", 119, Value(),
            makeBlock(self, [](const Value& form, Args) { return form.send("klonuj", "Klonowanie zgody"); }))
      .send("skrotKlawiszowy", 65650);
  frame.send("dodaj", "Edytuj", 8, Value(), browser.get("itemSelected")).send("skrotKlawiszowy", 65651);
  // Comes after the last dodaj, so that all three buttons are there to be placed.
  frame.send("rozmiesc");
  self.send("show");
  return self;
}

}  // namespace

// One log serves the whole process, and nothing here empties it between tests.
HookLog& hookLog() {
  static HookLog log;
  return log;
}

// The static keeps one class object for all calls, so every caller gets the same class. The host
// classes must be available by the first call.
ClassPtr testFormClass() {
  static ClassPtr cls = makeForm("EdycjaTestowa", true, tworzPola);
  return cls;
}

ClassPtr testFormWithoutKeyClass() {
  static ClassPtr cls = makeForm("EdycjaTestowaBezKlucza", false, tworzPola);
  return cls;
}

ClassPtr testFormRepeatableKeyClass() {
  static ClassPtr cls = makeForm("EdycjaTestowaPowtarzalna", true, tworzPolaRepeatable);
  return cls;
}

ClassPtr testRegisterClass() {
  static ClassPtr cls = [] {
    ClassPtr c = Class::create("RejestrTestowy", hostClass("Plan").asClass());
    c->addMethod("init", MethodKind::Instance, registerInit);
    c->close();
    return c;
  }();
  return cls;
}

}  // namespace rodo::test
