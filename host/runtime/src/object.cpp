/*
 * Implements the object model: classes with single inheritance, their instances, blocks, and the
 * sending of messages. A class is created, given methods and variables, then closed, and only
 * after that can it make instances. A message is looked up from the receiver's class towards the
 * root, and dispatch() decides whether the method found suits the receiver. Property reads and
 * writes use the same lookup but weigh methods against variables in their own order.
 */
#include "rodo/runtime/object.h"

namespace rodo {

// --- Class -------------------------------------------------------------------

ClassPtr Class::create(std::string name, ClassPtr parent) {
  if (name.empty()) throw Error("Klasa musi mieć nazwę");
  return ClassPtr(new Class(std::move(name), std::move(parent)));
}

// The duplicate check covers this class alone, so a subclass may override an inherited method.
// Setters are filed under "=" plus the folded name, which lets a getter and a setter share one
// name.
void Class::addMethod(std::string name, MethodKind kind, MethodFn fn) {
  if (closed_) throw Error("Definicja klasy " + name_ + " jest już zamknięta");
  std::string key = foldName(name);
  if (kind == MethodKind::Setter) key.insert(0, "=");
  if (index_.count(key)) throw Error("Klasa " + name_ + " ma już metodę " + name);
  // The index keeps a position rather than a pointer, because methods_ may move its elements as it
  // grows. The size is read before the push, so it is the new method's position.
  index_.emplace(std::move(key), methods_.size());
  methods_.push_back({std::move(name), kind, std::move(fn)});
}

void Class::addVariable(std::string name, Value initial) {
  if (closed_) throw Error("Definicja klasy " + name_ + " jest już zamknięta");
  variables_.emplace_back(std::move(name), std::move(initial));
}

const Method* Class::ownMethod(std::string_view name) const {
  auto it = index_.find(foldName(name));
  return it == index_.end() ? nullptr : &methods_[it->second];
}

// The nearest definition wins whatever its kind: a class method in a subclass hides an inherited
// instance method of that name.
const Method* Class::find(std::string_view name) const {
  const std::string key = foldName(name);
  for (const Class* c = this; c; c = c->parent_.get()) {
    auto it = c->index_.find(key);
    if (it != c->index_.end()) return &c->methods_[it->second];
  }
  return nullptr;
}

// Searched apart from find(), so a subclass that redefines the getter still uses the inherited
// setter.
const Method* Class::findSetter(std::string_view name) const {
  const std::string key = "=" + foldName(name);
  for (const Class* c = this; c; c = c->parent_.get()) {
    auto it = c->index_.find(key);
    if (it != c->index_.end()) return &c->methods_[it->second];
  }
  return nullptr;
}

// A class counts as a kind of itself.
bool Class::isKindOf(const Class& other) const {
  for (const Class* c = this; c; c = c->parent_.get())
    if (c == &other) return true;
  return false;
}

bool Class::hasVariable(std::string_view name) const {
  const std::string key = foldName(name);
  for (const Class* c = this; c; c = c->parent_.get())
    for (const auto& [n, v] : c->variables_)
      if (foldName(n) == key) return true;
  return false;
}

Value Class::instantiate(Args args) {
  // Instances copy their variables when they are made, so one added to the class afterwards would
  // be missing from them.
  if (!closed_) throw Error("Klasa " + name_ + " nie jest jeszcze zamknięta");
  Value self(std::make_shared<Object>(shared_from_this()));
  // Sending "init" to a class without one would throw, hence the test. Without it the arguments
  // are ignored, and what init answers is dropped.
  if (find("init")) self.sendArgs("init", args);
  return self;
}

// --- Object ------------------------------------------------------------------

Object::Object(ClassPtr cls) : class_(std::move(cls)) {
  // Gathered from the class up to the root, then walked backwards. Root variables go in first, so
  // a subclass that declares the same name overrides the initial value.
  std::vector<const Class*> chain;
  for (const Class* c = class_.get(); c; c = c->parent_.get()) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& [name, initial] : (*it)->variables_) {
      // Arrays are shared values: every instance gets its own copy.
      Value v = initial.isArray() ? Value(std::make_shared<ValueArray>(initial.asArray())) : initial;
      variables_.insert_or_assign(foldName(name), std::move(v));
    }
}

Value* Object::findVariable(std::string_view name) {
  auto it = variables_.find(foldName(name));
  return it == variables_.end() ? nullptr : &it->second;
}

const Value* Object::findVariable(std::string_view name) const {
  auto it = variables_.find(foldName(name));
  return it == variables_.end() ? nullptr : &it->second;
}

Value Object::variable(std::string_view name) const {
  if (const Value* v = findVariable(name)) return *v;
  throw Error("Klasa " + class_->name() + " nie ma zmiennej " + std::string(name));
}

// Writes to declared variables only; an unknown name throws instead of adding one.
void Object::setVariable(std::string_view name, Value value) {
  Value* v = findVariable(name);
  if (!v) throw Error("Klasa " + class_->name() + " nie ma zmiennej " + std::string(name));
  *v = std::move(value);
}

// --- Blocks ------------------------------------------------------------------

Block::Block(const Value& owner, Fn fn) : owner_(owner.asObject()), bound_(true), fn_(std::move(fn)) {}
Block::Block(FreeFn fn) : free_(std::move(fn)) {}

// A bound block holds its owner weakly, so an owner that stores the block in a variable is not
// kept alive by it. Once the owner is gone the call quietly answers no value.
Value Block::call(Args args) const {
  if (!bound_) return free_(args);
  ObjectPtr owner = owner_.lock();
  if (!owner) return {};
  // The locked pointer moves into the value passed as self, which keeps the owner alive for the
  // whole call.
  return fn_(Value(std::move(owner)), args);
}

// A free block, or one whose owner is gone, yields a null pointer here, which Value turns into no
// value.
Value Block::owner() const { return Value(owner_.lock()); }

Value makeBlock(const Value& self, Block::Fn fn) { return Value(std::make_shared<Block>(self, std::move(fn))); }
Value makeBlock(Block::FreeFn fn) { return Value(std::make_shared<Block>(std::move(fn))); }

// --- Sending -----------------------------------------------------------------

namespace {

[[noreturn]] void unknownMessage(const std::string& className, std::string_view message) {
  throw Error("Klasa " + className + " nie zna komunikatu " + std::string(message));
}

// A class answers class methods alone, an object its instance methods and accessors. The cls
// argument serves just the error text.
Value dispatch(const Method* m, const ClassPtr& cls, const Value& self, std::string_view message, Args args) {
  if (self.isClass()) {
    if (m && m->kind == MethodKind::ClassMethod) return m->fn(self, args);
    unknownMessage(cls->name(), message);
  }
  if (m && (m->kind == MethodKind::Instance || m->kind == MethodKind::Accessor)) return m->fn(self, args);
  // A variable answers a message without arguments, provided the lookup found no method of that
  // name, not even one of the wrong kind.
  if (!m && args.empty())
    if (const Value* v = self.asObject()->findVariable(message)) return *v;
  unknownMessage(cls->name(), message);
}

}  // namespace

Value Value::sendArgs(std::string_view message, Args args) const {
  if (isObject()) {
    const ClassPtr& cls = asObject()->cls();
    return dispatch(cls->find(message), cls, *this, message, args);
  }
  if (isClass()) return dispatch(asClass()->find(message), asClass(), *this, message, args);
  throw Error("Komunikatu " + std::string(message) + " nie można wysłać do: " + kindName());
}

// Starts the lookup at the given class while self stays the receiver. A method can thus reach an
// inherited version, and messages that version sends to self still start at the object's own
// class.
Value sendFrom(const ClassPtr& start, const Value& self, std::string_view message, Args args) {
  if (!start) throw Error("Brak klasy nadrzędnej dla komunikatu " + std::string(message));
  return dispatch(start->find(message), start, self, message, args);
}

Value Value::get(std::string_view name) const {
  if (!isObject()) throw Error("Właściwości " + std::string(name) + " nie można odczytać z: " + kindName());
  const ObjectPtr& obj = asObject();
  const Method* m = obj->cls()->find(name);
  // The order is accessor, variable, instance method. A variable therefore hides an instance
  // method of the same name here, whereas sending the message would run the method.
  if (m && m->kind == MethodKind::Accessor) return m->fn(*this, {});
  if (const Value* v = obj->findVariable(name)) return *v;
  if (m && m->kind == MethodKind::Instance) return m->fn(*this, {});
  unknownMessage(obj->cls()->name(), name);
}

void Value::set(std::string_view name, Value value) const {
  if (!isObject()) throw Error("Właściwości " + std::string(name) + " nie można ustawić w: " + kindName());
  const ObjectPtr& obj = asObject();
  // A setter anywhere in the chain takes precedence over writing the variable directly.
  if (const Method* m = obj->cls()->findSetter(name)) {
    const Value arg[] = {std::move(value)};
    m->fn(*this, Args(arg, 1));
    return;
  }
  obj->setVariable(name, std::move(value));
}

// --- Root class --------------------------------------------------------------

ClassPtr rootClass() {
  static const ClassPtr root = [] {
    ClassPtr c = Class::create("Obiekt", nullptr);
    // Here self is the class that received the message, so a subclass inheriting "new" makes
    // instances of itself, not of the root.
    c->addMethod("new", MethodKind::ClassMethod,
                 [](const Value& self, Args args) { return self.asClass()->instantiate(args); });
    // Gives descendants a default answer, so the message can be sent to a class that defines no
    // initClass of its own.
    c->addMethod("initClass", MethodKind::ClassMethod, [](const Value& self, Args) { return self; });
    c->addMethod("className", MethodKind::Instance,
                 [](const Value& self, Args) { return Value(self.asObject()->cls()->name()); });
    c->close();
    return c;
  }();
  return root;
}

}  // namespace rodo
