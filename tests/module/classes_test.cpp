// The module's classes: created once under the class lock on their host
// parents, with their methods in registration order.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <thread>
#include <vector>

#include "module_fixture.h"
#include "rodo/ui/ui.h"

namespace rodo::test {
namespace {

// Runs first in this file: when the host cannot give the parent class, the
// class function passes the host's error on unchanged, and a later call
// creates the class.
TEST_F(ModuleTest, ParentErrorIsPassedOnAndALaterCallCreatesTheClass) {
  // Fetched while the host function is still announced; it is needed later to put the same class
  // back. The order of tests matters because a class is created once per process: had EDYCJAZRODLA
  // been created earlier, the call below would not ask for its parent and no error would come.
  const Value real = call("OknoEdycji");
  withdraw("OknoEdycji");
  std::string message;
  try {
    call("EDYCJAZRODLA");
  } catch (const Error& e) {
    message = e.what();
  }
  // The host's own error is obtained by calling the withdrawn function directly, so the test does
  // not fix its wording.
  std::string hostMessage;
  try {
    call("OknoEdycji");
  } catch (const Error& e) {
    hostMessage = e.what();
  }
  // Both messages start empty, so if neither call threw they would still be equal. This check
  // rules that out.
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message, hostMessage);
  // Captures the class by value, because the announced function outlives this scope. It answers
  // the very same class as before, which the parent comparison below depends on.
  announce("OknoEdycji", [real](Args) { return real; });
  // Succeeds only if the failed attempt left nothing behind that counts as a created class.
  const Value cls = call("EDYCJAZRODLA");
  EXPECT_EQ(cls.asClass()->name(), "EdycjaZrodla");
  EXPECT_EQ(cls.asClass()->parent(), real.asClass());
}

TEST_F(ModuleTest, ClassIsCreatedOnceAndItsInitClassRunsOnce) {
  // Takes the host class's place and counts its use. It has to be there before RODO is first
  // called in the process, as a class that already exists looks up no parent and the count would
  // stay 0. The two spellings also show that function names ignore case.
  CountingHostClass modul("Modul");
  const Value first = call("RODO"), second = call("rodo");
  EXPECT_EQ(first, second);
  EXPECT_EQ(modul.lookups, 1);
  EXPECT_EQ(modul.initClassRuns, 1);
}

TEST_F(ModuleTest, ThreadsCallingAtOnceGetOneClass) {
  CountingHostClass picker("PolePrzegladarki");
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<Value> answers(8);
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&answers, i] { answers[i] = call("POLEZGODY"); });
  // All threads must be joined before the answers and counters are read, and before the locals
  // they use go out of scope. Eight calls must then have led to a single parent lookup.
  for (auto& t : threads) t.join();
  for (const Value& v : answers) EXPECT_EQ(v, answers[0]);
  EXPECT_EQ(picker.lookups, 1);
  EXPECT_EQ(picker.initClassRuns, 1);
}

TEST_F(ModuleTest, RodoRegistersTheModuleAndAddsNoMenu) {
  // Counted before the object is created, so a window opened by "new", MENU or init would show up
  // as a difference at the end.
  const auto windowsBefore = QApplication::topLevelWidgets().size();
  const Value rodo = call("RODO").send("new");
  const auto modules = ui::registeredModules();
  EXPECT_NE(std::find(modules.begin(), modules.end(), "Rodo"), modules.end());
  EXPECT_TRUE(rodo.send("MENU").isNil());
  EXPECT_TRUE(rodo.send("init").isNil());
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

// What one class function must answer. The methods are listed as name and kind in the order they
// were registered, and that order is part of the check.
struct ClassCase {
  const char* classFunction;
  const char* name;
  const char* parent;
  std::vector<std::pair<std::string, MethodKind>> methods;
};

TEST_F(ModuleTest, EveryClassHasItsNameParentAndMethodsInRegistrationOrder) {
  using K = MethodKind;
  // Builds the method list of an edit form: its own hooks first, then the four methods every form
  // ends with. Five hooks therefore make nine methods, and a form that also has IstniejeKluczSQL
  // makes ten.
  const auto form = [](std::initializer_list<const char*> hooks) {
    std::vector<std::pair<std::string, MethodKind>> m;
    for (const char* h : hooks) m.emplace_back(h, K::Instance);
    m.emplace_back("INIT", K::Instance);
    m.emplace_back("initClass", K::ClassMethod);
    m.emplace_back("ZasadyPol", K::ClassMethod);
    m.emplace_back("SprawdzRekord", K::ClassMethod);
    return m;
  };
  // The consent form answers a rename inside its pickers after its own.
  auto consentForm =
      form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola", "zmianaWycofania"});
  // Goes after the shared ending, not among the hooks, so it is the last of the form's eleven
  // methods.
  consentForm.emplace_back("PoZmianieNazwy", K::Instance);
  const std::vector<std::pair<std::string, MethodKind>> registerMethods = {
      {"init", K::Instance},     {"usun", K::Instance},       {"Drukuj", K::Instance},
      {"Importuj", K::Instance}, {"colorBlock", K::Instance}, {"initClass", K::ClassMethod}};
  // A register with a record printout answers karta (F6) too.
  auto registerWithCard = registerMethods;
  // Index 4 puts karta between Importuj and colorBlock, making seven methods out of six. Appending
  // it would fail, as the order is compared.
  registerWithCard.insert(registerWithCard.begin() + 4, {"karta", K::Instance});
  const ClassCase cases[] = {
      {"RODO", "Rodo", "Modul", {{"init", K::Instance}, {"menu", K::Instance}, {"initClass", K::ClassMethod}}},
      {"REJESTRCZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH", "RejestrCzynnosciPrzetwarzaniaDanychOsobowych", "Plan",
       registerMethods},
      {"REJESTRUPOWAZNIENPRZETWARZANIADANYCHOSOBOWYCH", "RejestrUpowaznienPrzetwarzaniaDanychOsobowych", "Plan",
       registerMethods},
      {"REJESTRNARUSZENPRZETWARZANIADANYCHOSOBOWYCH", "RejestrNaruszenPrzetwarzaniaDanychOsobowych", "Plan",
       registerMethods},
      {"REJESTRZGODPRZETWARZANIADANYCHOSOBOWYCH", "RejestrZgodPrzetwarzaniaDanychOsobowych", "Plan", registerMethods},
      {"REJESTRZADANOSOBKTORYCHDANEDOTYCZA", "RejestrZadanOsobKtorychDaneDotycza", "Plan", registerWithCard},
      {"REJESTRKATEGORIICZYNNOSCIPRZETWARZANIA", "RejestrKategoriiCzynnosciPrzetwarzania", "Plan", registerMethods},
      {"EDYCJACZYNNOSCIPRZETWARZANIADANYCHOSOBOWYCH", "EdycjaCzynnosciPrzetwarzaniaDanychOsobowych", "OknoEdycji",
       form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola", "IstniejeKluczSQL"})},
      {"EDYCJAUPOWAZNIENIAPRZETWARZANIADANYCHOSOBOWYCH", "EdycjaUpowaznieniaPrzetwarzaniaDanychOsobowych", "OknoEdycji",
       form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola"})},
      {"EDYCJANARUSZENIAPRZETWARZANIADANYCHOSOBOWYCH", "EdycjaNaruszeniaPrzetwarzaniaDanychOsobowych", "OknoEdycji",
       form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola"})},
      {"EDYCJAZGODYPRZETWARZANIADANYCHOSOBOWYCH", "EdycjaZgodyPrzetwarzaniaDanychOsobowych", "OknoEdycji", consentForm},
      {"EDYCJAZADANIAOSOBYKTOREJDANEDOTYCZA", "EdycjaZadaniaOsobyKtorejDaneDotycza", "OknoEdycji",
       form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola"})},
      {"EDYCJAKATEGORIICZYNNOSCIPRZETWARZANIA", "EdycjaKategoriiCzynnosciPrzetwarzania", "OknoEdycji",
       form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola"})},
      {"EDYCJAZGODY", "EdycjaZgody", "OknoEdycji",
       form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola", "IstniejeKluczSQL"})},
      {"POLEZGODY",
       "PoleZgody",
       "PolePrzegladarki",
       {{"init", K::Instance}, {"zgoda", K::Accessor}, {"tresc", K::Accessor}, {"initClass", K::ClassMethod}}},
      {"EDYCJAZRODLA", "EdycjaZrodla", "OknoEdycji",
       form({"TworzPola", "SaZmiany", "ZapiszZmiany", "PolaWypelnione", "WypelnijPola", "IstniejeKluczSQL"})},
      {"POLEZRODLA",
       "PoleZrodla",
       "PolePrzegladarki",
       {{"init", K::Instance}, {"zrodlo", K::Accessor}, {"initClass", K::ClassMethod}}},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.classFunction);
    const ClassPtr cls = call(c.classFunction).asClass();
    EXPECT_EQ(cls->name(), c.name);
    // The host class itself, or (after an earlier test of this process put
    // one in its place) a subclass of it.
    EXPECT_TRUE(cls->parent()->isKindOf(*call(c.parent).asClass()));
    // The names are compared as plain strings, so letter case counts here although calls ignore
    // it: the forms register "INIT" while the registers have "init".
    std::vector<std::pair<std::string, MethodKind>> methods;
    for (const Method& m : cls->methods()) methods.emplace_back(m.name, m.kind);
    EXPECT_EQ(methods, c.methods);
    // A further call must answer the class already created, not build another one with the same
    // name and methods.
    EXPECT_EQ(call(c.classFunction), Value(cls));
  }
}

}  // namespace
}  // namespace rodo::test
