/*
 * Defines the runtime class ParametryWydruku, whose objects carry the print options a program
 * sets, and turns such an object into PageSettings. The methods store their values in instance
 * variables, and settingsFrom() reads them back under the same names. createClass() gives each
 * variable a default, so an object on which no option was called is still complete.
 */
#include "rodo/print/parameters.h"

#include <cmath>
#include <mutex>

#include "rodo/runtime/functions.h"

namespace rodo::print {
namespace {

// Instance variables, named with the system's kind prefixes.
constexpr const char* kLandscape = "lPozioma";
constexpr const char* kHeight = "nWysokoscCzcionki";
constexpr const char* kWrap = "lWieleLinii";

// Like the other option methods it returns the object itself, so calls can be chained.
Value landscape(const Value& self, Args) {
  self.asObject()->setVariable(kLandscape, true);
  return self;
}

Value fontHeight(const Value& self, Args args) {
  if (args.empty() || !args[0].isNumber()) throw Error("WysokoscCzcionki: wysokość czcionki musi być liczbą");
  const double h = args[0].asNumber();
  // Infinity and NaN are refused explicitly: NaN would pass both comparisons, since each is false
  // for it.
  if (!std::isfinite(h) || h < kMinFontHeight || h > kMaxFontHeight)
    throw Error("WysokoscCzcionki: wysokość czcionki musi mieścić się między " + std::to_string(kMinFontHeight) +
                " a " + std::to_string(kMaxFontHeight) + " (dziesiąte części milimetra)");
  // Stored as a whole number, which settingsFrom() reads with asInt(); a half rounds away from
  // zero, so 35.5 would become 36.
  self.asObject()->setVariable(kHeight, static_cast<int>(std::lround(h)));
  return self;
}

Value wrap(const Value& self, Args) {
  self.asObject()->setVariable(kWrap, true);
  return self;
}

ClassPtr createClass() {
  ClassPtr cls = Class::create("ParametryWydruku", rootClass());
  cls->addVariable(kLandscape, false);
  cls->addVariable(kHeight, kDefaultFontHeight);
  cls->addVariable(kWrap, false);
  cls->addMethod("init", MethodKind::Instance, [](const Value& self, Args) { return self; });
  cls->addMethod("OrientacjaPozioma", MethodKind::Instance, landscape);
  cls->addMethod("WysokoscCzcionki", MethodKind::Instance, fontHeight);
  cls->addMethod("WartosciWWieluLiniach", MethodKind::Instance, wrap);
  // Variables and methods are all added before the class is closed.
  cls->close();
  return cls;
}

}  // namespace

ClassPtr parametersClass() {
  // The lock is taken before the static is first initialised, so the class is created with it
  // held. Later calls return the same class, which the kind check in settingsFrom() needs.
  std::lock_guard lock(classLock());
  static const ClassPtr cls = createClass();
  return cls;
}

PageSettings settingsFrom(const Value& parameters) {
  PageSettings s;
  // No parameters means the defaults of PageSettings.
  if (parameters.isNil()) return s;
  // Objects of derived classes pass as well. The order matters: asObject() is reached only once
  // the value is known to be an object.
  if (!parameters.isObject() || !parameters.asObject()->cls()->isKindOf(*parametersClass()))
    throw Error("Parametry wydruku muszą być obiektem ParametryWydruku, a nie: " + parameters.kindName());
  const Object& o = *parameters.asObject();
  s.landscape = o.variable(kLandscape).asLogical();
  s.fontHeight = static_cast<int>(o.variable(kHeight).asInt());
  s.wrap = o.variable(kWrap).asLogical();
  return s;
}

}  // namespace rodo::print
