// Classes with one parent and a method table in registration order, objects
// with the instance variables their host classes declare, and blocks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/runtime/text.h"
#include "rodo/runtime/value.h"

namespace rodo {

enum class MethodKind {
  Instance,     // runs on an instance
  ClassMethod,  // runs on the class itself (self is the class object)
  Accessor,     // runs when a property of its name is read; no arguments
  Setter,       // host classes only: runs when a property of its name is assigned
};

using MethodFn = std::function<Value(const Value& self, Args args)>;

struct Method {
  std::string name;
  MethodKind kind;
  MethodFn fn;
};

class Class : public std::enable_shared_from_this<Class> {
 public:
  // A class under its mixed-case name with exactly one parent; only the root
  // class has none.
  static ClassPtr create(std::string name, ClassPtr parent);

  const std::string& name() const { return name_; }
  const ClassPtr& parent() const { return parent_; }

  // Registration; an error once the definition is closed.
  void addMethod(std::string name, MethodKind kind, MethodFn fn);
  // An instance variable of a host class, with its initial value.
  void addVariable(std::string name, Value initial = {});
  // Ends the definition; the class can then make instances.
  void close() { closed_ = true; }
  bool closed() const { return closed_; }

  // The methods this class itself defines, in registration order.
  const std::vector<Method>& methods() const { return methods_; }
  // This class's own method of that name (any case), or null.
  const Method* ownMethod(std::string_view name) const;
  // Looks up the name here and then up the parent chain; null when nobody
  // defines it. Setters are found only by findSetter.
  const Method* find(std::string_view name) const;
  const Method* findSetter(std::string_view name) const;
  bool isKindOf(const Class& other) const;
  bool hasVariable(std::string_view name) const;

  // Creates an instance and runs its init with exactly these arguments;
  // answers the instance.
  Value instantiate(Args args);

 private:
  Class(std::string name, ClassPtr parent) : name_(std::move(name)), parent_(std::move(parent)) {}
  friend class Object;

  std::string name_;
  ClassPtr parent_;
  std::vector<Method> methods_;
  std::map<std::string, std::size_t, std::less<>> index_;
  std::vector<std::pair<std::string, Value>> variables_;
  bool closed_ = false;
};

// Host classes keep their native state (a window, a widget, a query) here.
struct NativeState {
  virtual ~NativeState() = default;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(ClassPtr cls);

  const ClassPtr& cls() const { return class_; }

  // Instance variables declared by the host classes of the chain.
  Value* findVariable(std::string_view name);
  const Value* findVariable(std::string_view name) const;
  Value variable(std::string_view name) const;           // error when not declared
  void setVariable(std::string_view name, Value value);  // error when not declared

  void setNative(std::shared_ptr<NativeState> state) { native_ = std::move(state); }
  template <class T>
  T* native() const {
    return dynamic_cast<T*>(native_.get());
  }

 private:
  ClassPtr class_;
  std::map<std::string, Value, std::less<>> variables_;  // folded names
  std::shared_ptr<NativeState> native_;
};

// A stored action: a callable bound to the object that made it. When that
// object is gone the block does nothing and answers empty.
class Block {
 public:
  using Fn = std::function<Value(const Value& self, Args args)>;
  using FreeFn = std::function<Value(Args args)>;

  Block(const Value& owner, Fn fn);
  explicit Block(FreeFn fn);  // bound to no object (the host's own actions)

  Value call(Args args) const;
  Value owner() const;

 private:
  std::weak_ptr<Object> owner_;
  bool bound_ = false;
  Fn fn_;
  FreeFn free_;
};

// A block bound to self.
Value makeBlock(const Value& self, Block::Fn fn);
// A block bound to no object.
Value makeBlock(Block::FreeFn fn);

// Sends a message starting the lookup at the given class: the explicit call of
// a parent's version (Plan's Init from a register's init).
Value sendFrom(const ClassPtr& start, const Value& self, std::string_view message, Args args);
template <class... A>
Value sendSuper(const ClassPtr& start, const Value& self, std::string_view message, A&&... args) {
  const Value list[] = {Value(std::forward<A>(args))..., Value()};
  return sendFrom(start, self, message, Args(list, sizeof...(A)));
}

// The root of every host class: defines new (on classes) and initClass.
ClassPtr rootClass();

}  // namespace rodo
