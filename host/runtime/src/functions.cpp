/*
 * Keeps a process-wide table of functions that can be announced, withdrawn and called by name, and
 * defines today's date over the shared clock. Names pass through upperName() on both storing and
 * lookup, so the two agree on the key. Lookups share the table's lock while changes take it
 * exclusively, and callArgs() lets go of it before running the function.
 */
#include "rodo/runtime/functions.h"

#include <algorithm>
#include <map>
#include <shared_mutex>

#include "rodo/runtime/clock.h"
#include "rodo/runtime/object.h"
#include "rodo/runtime/text.h"

namespace rodo {
namespace {

Value rgbFunction(Args args) {
  if (args.size() != 3) throw Error("RGB wymaga trzech składowych: czerwonej, zielonej i niebieskiej");
  return rgb(static_cast<int>(args[0].asInt()), static_cast<int>(args[1].asInt()), static_cast<int>(args[2].asInt()));
}

struct FunctionTable {
  // The run-time environment's own functions: the colour function and
  // today's date.
  FunctionTable() {
    functions.emplace("RGB", std::make_shared<const Function>(rgbFunction));
    functions.emplace("DATE", std::make_shared<const Function>([](Args) { return Value(today()); }));
  }
  std::shared_mutex mutex;
  std::map<std::string, std::shared_ptr<const Function>, std::less<>> functions;
};

// Built on first use, so a function announced during static initialisation already finds the table
// with its built-in entries.
FunctionTable& table() {
  static FunctionTable t;
  return t;
}

}  // namespace

// A second function under the same key replaces the first. Withdrawing it later does not bring the
// earlier one back.
void announce(std::string_view name, Function fn) {
  if (name.empty()) throw Error("Funkcja musi mieć nazwę");
  auto& t = table();
  std::unique_lock lock(t.mutex);
  t.functions.insert_or_assign(upperName(name), std::make_shared<const Function>(std::move(fn)));
}

void withdraw(std::string_view name) {
  auto& t = table();
  std::unique_lock lock(t.mutex);
  t.functions.erase(upperName(name));
}

// The lock is taken per entry, so another thread can see part of the list announced. An empty name
// throws and leaves the entries before it in place.
void announce(std::span<const NamedFunction> functions) {
  for (const NamedFunction& f : functions) announce(f.name, f.fn);
}

void withdraw(std::span<const NamedFunction> functions) {
  for (const NamedFunction& f : functions) withdraw(f.name);
}

bool isAnnounced(std::string_view name) {
  auto& t = table();
  std::shared_lock lock(t.mutex);
  return t.functions.count(upperName(name)) != 0;
}

// An unknown name gives an empty Function, which the caller must test before calling.
Function announced(std::string_view name) {
  auto& t = table();
  std::shared_lock lock(t.mutex);
  auto it = t.functions.find(upperName(name));
  if (it == t.functions.end()) return {};
  return *it->second;
}

std::vector<std::string> announcedNames() {
  auto& t = table();
  std::shared_lock lock(t.mutex);
  std::vector<std::string> names;
  for (const auto& [name, fn] : t.functions) names.push_back(name);
  return names;
}

Value callArgs(std::string_view name, Args args) {
  std::shared_ptr<const Function> fn;
  {
    auto& t = table();
    std::shared_lock lock(t.mutex);
    auto it = t.functions.find(upperName(name));
    if (it == t.functions.end()) throw Error("Nieznana funkcja " + std::string(name));
    fn = it->second;  // kept alive for the call even if withdrawn meanwhile
  }
  // Runs without the lock, so the function may itself announce or withdraw others without
  // deadlock.
  return (*fn)(args);
}

Value evaluate(std::string_view text) {
  std::string_view s = trimBlanks(text);
  auto bad = [&] { return Error("Nie można obliczyć wyrażenia \"" + std::string(text) + "\""); };
  // The shortest form is one character plus "()", so name[0] below exists. Arguments between the
  // parentheses are refused.
  if (s.size() < 3 || s.substr(s.size() - 2) != "()") throw bad();
  std::string_view name = s.substr(0, s.size() - 2);
  if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) throw bad();
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) throw bad();
  return call(name);
}

// Recursive, so a thread that holds it can take it again.
std::recursive_mutex& classLock() {
  static std::recursive_mutex m;
  return m;
}

Date today() { return localOf(now()).date; }

// The clock then stands still at that noon until it is set again; no date returns it to the system
// clock.
void setToday(std::optional<Date> date) {
  // Noon local time, which no change of the clocks skips.
  setNow(date ? instantOf(*date, 12, 0) : std::nullopt);
}

}  // namespace rodo
