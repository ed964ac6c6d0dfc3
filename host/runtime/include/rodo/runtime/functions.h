// The function table of the run-time environment, the class lock, today's
// date and evaluating "Name()" texts. One instance for the whole process: the
// host and the plugin both reach it through this shared library.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rodo/runtime/value.h"

namespace rodo {

using Function = std::function<Value(Args args)>;

// The table starts with the run-time environment's own functions:
// RGB(red, green, blue) -> a colour, and DATE() -> today's date.

// Announces a function under a name (matched without regard to case).
// Announcing a name again replaces the earlier function.
void announce(std::string_view name, Function fn);
// Withdraws a function; withdrawing an unknown name does nothing.
void withdraw(std::string_view name);
bool isAnnounced(std::string_view name);

// A function with the name it is announced under. A layer keeps its functions
// in one table of these, announces the table and withdraws it again.
struct NamedFunction {
  std::string_view name;
  Function fn;
};
void announce(std::span<const NamedFunction> functions);
void withdraw(std::span<const NamedFunction> functions);
// The function announced under a name (any case), or an empty function; lets
// a caller wrap a function and announce the wrapper in its place.
Function announced(std::string_view name);
// Names of the announced functions, in upper case, sorted.
std::vector<std::string> announcedNames();

// Calls a function by name; an unknown name is an Error naming it.
Value callArgs(std::string_view name, Args args);
template <class... A>
Value call(std::string_view name, A&&... args) {
  const Value list[] = {Value(std::forward<A>(args))..., Value()};
  return callArgs(name, Args(list, sizeof...(A)));
}

// Evaluates a text of the form "Name()": the call of that function without
// arguments. Anything else is an Error.
Value evaluate(std::string_view text);

// The one class lock; recursive, since creating a class calls the class
// function of its parent.
std::recursive_mutex& classLock();

// Today's date: the local date of the clock's now() (rodo/runtime/clock.h).
// setToday fixes now() at noon of that date; nullopt returns to the clock.
Date today();
void setToday(std::optional<Date> date);

}  // namespace rodo
