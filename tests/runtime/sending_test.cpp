/*
 * Checks how messages find their methods: by name without regard to case, first in the object's
 * class, then in its parent. Classes builds a host class and one derived from it, whose methods
 * write to a shared log, so that a test can read which versions ran, in what order and with what
 * arguments. The rest covers variables, setters, closing a class, and blocks bound to an object.
 */
#include <gtest/gtest.h>

#include "rodo/runtime/object.h"

namespace rodo {
namespace {

// A host-like class with variables and a module-like class derived from it.
struct Classes {
  ClassPtr host = Class::create("Plan", rootClass());
  ClassPtr derived;
  // The methods capture `this` to write here, so a Classes object must stay in place and outlive
  // the calls to its methods.
  std::vector<std::string> log;

  Classes() {
    host->addVariable("Przegladarka");
    host->addVariable("Pole", Value::array(2));
    // Sets a variable on self, which later shows that the host's version ran on the derived
    // object. Its result is true, yet sending "new" to the host still answers the new object.
    host->addMethod("Init", MethodKind::Instance, [this](const Value& self, Args args) {
      log.push_back("Plan:Init/" + std::to_string(args.size()));
      self.set("Przegladarka", Value("browser"));
      return Value(true);
    });
    host->addMethod("nowy", MethodKind::Instance, [this](const Value&, Args args) {
      log.push_back("Plan:nowy " + args[0].asText());
      return Value();
    });
    host->addMethod("wiersze", MethodKind::Setter, [this](const Value&, Args args) {
      log.push_back("wiersze=" + args[0].toText());
      return Value();
    });
    // A class must be closed before it can make objects, and takes no more methods afterwards.
    host->close();
    derived = Class::create("RejestrTestowy", host);
    // Differs from the host's "Init" only in case, so for derived objects it takes that method's
    // place.
    derived->addMethod("init", MethodKind::Instance, [this](const Value& self, Args args) {
      log.push_back("init");
      // The search starts at the parent. Sending "Init" to self would find this same method again
      // and never end.
      sendFrom(derived->parent(), self, "Init", args);
      return self;
    });
    derived->addMethod("colorBlock", MethodKind::Instance, [](const Value&, Args) { return Value(7); });
    derived->addMethod("nazwa", MethodKind::Accessor, [](const Value&, Args) { return Value("N"); });
    derived->close();
  }
};

TEST(Sending, NamesMatchWithoutRegardToCase) {
  Classes c;
  Value obj = Value(c.derived).send("NEW", 1, 2);
  EXPECT_EQ(obj.send("ColorBlock"), Value(7));
  EXPECT_EQ(obj.send("COLORBLOCK"), Value(7));
  EXPECT_EQ(obj.get("NAZWA"), Value("N"));
  // "browser" is there only because the derived init passed the call on to the host's Init.
  EXPECT_EQ(obj.get("przegladarka"), Value("browser"));
}

TEST(Sending, NewRunsInitWithExactlyItsArgumentsAndParentVersionIsExplicit) {
  Classes c;
  Value(c.derived).send("new", 1, 2, 3);
  // One entry for each version, the derived one first; the 3 is the number of arguments that
  // reached the host.
  EXPECT_EQ(c.log, (std::vector<std::string>{"init", "Plan:Init/3"}));
}

TEST(Sending, UndefinedMessageGoesToTheParent) {
  Classes c;
  Value obj = Value(c.derived).send("new");
  obj.send("NOWY", "Nowa czynność");
  EXPECT_EQ(c.log.back(), "Plan:nowy Nowa czynność");
}

TEST(Sending, UnknownMessageNamesClassAndMessage) {
  Classes c;
  Value obj = Value(c.derived).send("new");
  try {
    obj.send("usunWszystko");
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("RejestrTestowy"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("usunWszystko"), std::string::npos);
  }
  EXPECT_THROW(Value(c.derived).send("colorBlock"), Error);  // instance method on the class
  // A number has no class in which to look for a method.
  EXPECT_THROW(Value(5).send("x"), Error);
}

TEST(Sending, VariablesAreDeclaredAndArraysPerInstance) {
  Classes c;
  Value a = Value(c.host).send("new");
  Value b = Value(c.host).send("new");
  // The default given to addVariable is an array, and arrays are shared when copied. Each new
  // object therefore needs its own, or this write would appear in b as well.
  a.get("Pole")[1] = Value("a");
  EXPECT_TRUE(b.get("Pole")[1].isNil());
  // Setting a variable does not create it.
  EXPECT_THROW(a.set("NieZadeklarowana", Value(1)), Error);
  a.set("wiersze", Value(3));  // a host setter runs instead of an assignment
  EXPECT_EQ(c.log.back(), "wiersze=3");
}

TEST(Sending, RegistrationOrderIsKeptAndDuplicatesRefused) {
  Classes c;
  std::vector<std::string> names;
  for (const Method& m : c.derived->methods()) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"init", "colorBlock", "nazwa"}));
  EXPECT_THROW(c.derived->addMethod("later", MethodKind::Instance, nullptr), Error);  // closed
  ClassPtr open = Class::create("Otwarta", rootClass());
  open->addMethod("x", MethodKind::Instance, nullptr);
  // "X" and "x" are one name, so the second registration is a duplicate.
  EXPECT_THROW(open->addMethod("X", MethodKind::Instance, nullptr), Error);
  EXPECT_THROW(Value(open).send("new"), Error);  // not closed yet
}

TEST(Blocks, BoundToTheirObjectAndSilentWhenItIsGone) {
  Classes c;
  // Declared outside the inner scope so that the block outlives the object it is bound to.
  Value block;
  {
    Value obj = Value(c.host).send("new");
    block = makeBlock(
        obj, [](const Value& self, Args args) { return Value(self.get("Przegladarka").toText() + args[0].toText()); });
    // The block reads the variable when it is called, not when it is made: "p" followed by 1 gives
    // "p1".
    obj.set("Przegladarka", Value("p"));
    EXPECT_EQ(block.call(1), Value("p1"));
  }
  // The block does not keep its object alive. Once the object is gone, the call answers nil and
  // the body, which needs self, does not run.
  EXPECT_TRUE(block.call(1).isNil());
  EXPECT_EQ(makeBlock([](Args) { return Value(42); }).call(), Value(42));
}

TEST(Classes, InitClassOfRootAnswersTheClass) {
  Classes c;
  // Neither class defines initClass, so the message climbs to the root class, yet the answer is
  // the class that received it.
  EXPECT_EQ(Value(c.derived).send("initClass"), Value(c.derived));
  EXPECT_TRUE(c.derived->isKindOf(*c.host));
  EXPECT_FALSE(c.host->isKindOf(*c.derived));
}

}  // namespace
}  // namespace rodo
