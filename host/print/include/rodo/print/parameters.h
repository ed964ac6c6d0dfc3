// The print-parameters class ParametryWydruku and what the printout reads
// from its objects.
#pragma once

#include "rodo/runtime/object.h"
#include "rodo/runtime/value.h"

namespace rodo::print {

// The font height is the distance from one printed line to the next, in
// tenths of a millimetre: 35 gives 3.5 mm lines, a small but readable type of
// about 8.5 points.
inline constexpr int kDefaultFontHeight = 40;
inline constexpr int kMinFontHeight = 15;
inline constexpr int kMaxFontHeight = 200;

struct PageSettings {
  bool landscape = false;  // portrait unless asked
  int fontHeight = kDefaultFontHeight;
  bool wrap = false;  // values cut to one line unless asked
};

// The class ParametryWydruku, created once (under the run-time's class lock)
// on the run-time's root class: new() answers a parameters object with the
// defaults; OrientacjaPozioma() asks for landscape, WysokoscCzcionki(height)
// sets the font height (a number from kMinFontHeight to kMaxFontHeight, else
// an Error), WartosciWWieluLiniach() asks for values over several lines; each
// answers the parameters object.
ClassPtr parametersClass();

// The settings an object of parametersClass() holds; the defaults for an
// empty value. Any other value is an Error.
PageSettings settingsFrom(const Value& parameters);

}  // namespace rodo::print
