// A stand-in for the registers module in the application's tests: the
// module class and one register (RCP) with the register's print action,
// built on the host classes through the run-time environment only, as the
// real module is. It lets the tests drive --open, --screenshot and --print
// whatever registers the real module has at the moment.
#include <mutex>

#include "rodo/runtime/functions.h"
#include "rodo/runtime/host.h"
#include "rodo/runtime/object.h"

namespace {

using namespace rodo;

ClassPtr moduleClass() {
  std::lock_guard lock(classLock());
  static ClassPtr cls;
  if (cls) return cls;
  ClassPtr c = Class::create("Rodo", host::hostClass("Modul").asClass());
  c->addMethod("init", MethodKind::Instance, [](const Value& self, Args) {
    sendSuper(self.asObject()->cls()->parent(), self, "init", "Rodo");
    return Value();
  });
  c->close();
  cls = c;
  return cls;
}

Value registerInit(const Value& self, Args args) {
  const ClassPtr plan = self.asObject()->cls()->parent();
  const Value parent = args.empty() ? Value() : args[0];
  if (!sendSuper(plan, self, "Init", parent, Value::array({780, 500}), "Testowy rejestr czynności", Value(), 274)
           .asLogical())
    return {};
  self.set("cTabela", "RCP");
  const Value browser = call("PROSTAPRZEGLADARKA")
                            .send("new", self.get("drawingArea"), self, Value::array({5, 52}), Value(), "RCP")
                            .send("create");
  self.set("Przegladarka", browser);
  self.set("WorkSpace", host::currentArea());
  browser.send("addColumn", host::fieldAccessor("NAZWA", "C"), 25, "Nazwa czynności\rprzetwarzania", "C", Value(), 1);
  browser.send("addColumn", host::fieldAccessor("PRZE_OD", "D"), 10, "Data rozpoczęcia", "D", Value(), 2);
  self.send("show");
  return self;
}

Value registerPrint(const Value& self, Args) {
  const Value parameters = evaluate("ParametryWydruku()").send("new").send("OrientacjaPozioma");
  sendSuper(self.asObject()->cls()->parent(), self, "drukuj", Value(), parameters);
  return self;
}

ClassPtr registerClass() {
  std::lock_guard lock(classLock());
  static ClassPtr cls;
  if (cls) return cls;
  ClassPtr c = Class::create("TestowyRejestr", host::hostClass("Plan").asClass());
  c->addMethod("init", MethodKind::Instance, registerInit);
  c->addMethod("Drukuj", MethodKind::Instance, registerPrint);
  c->close();
  cls = c;
  return cls;
}

struct Announcement {
  Announcement() {
    announce("RODO", [](Args) { return Value(moduleClass()); });
    announce("REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH", [](Args) { return Value(registerClass()); });
  }
  ~Announcement() {
    withdraw("RODO");
    withdraw("REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH");
  }
};

const Announcement announcement;

}  // namespace
