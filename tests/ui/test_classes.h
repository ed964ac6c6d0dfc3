// Classes written the way the registers module writes its own, on the host
// classes: an edit form over the consent-kind table ZGODA (name and wording)
// that logs every hook the frame calls, and a small register over the same
// table with the five-button frame.
#pragma once

#include <string>
#include <vector>

#include "rodo/runtime/object.h"

namespace rodo::test {

// Every hook call of the test forms, with what the frame had set up for it.
struct HookLog {
  std::vector<std::string> calls;
  // The drawing area's size and the work area / record current when
  // WypelnijPola ran.
  int fillWidth = 0, fillHeight = 0;
  int fillArea = 0;
  long long fillRecord = -1;
  // The record current when ZapiszZmiany ran.
  long long saveRecord = -1;
  void clear() { *this = HookLog{}; }
};
HookLog& hookLog();

// EdycjaTestowa: controls Pole[1] a text box (limit 25, required, field
// ZGODA), Pole[2] a description box (field TRESC, required); defines
// IstniejeKluczSQL on ZGODA.
ClassPtr testFormClass();
// The same form without IstniejeKluczSQL.
ClassPtr testFormWithoutKeyClass();
// The same form, with KluczPowtarzalny set by TworzPola.
ClassPtr testFormRepeatableKeyClass();

// RejestrTestowy: a Plan over ZGODA, window number 901: a browser with the
// columns ZGODA (sort number 1) and TRESC, its ItemSelected opening the
// edit form, buttons Nowy (F2), Klonuj (F3), Edytuj (F4).
ClassPtr testRegisterClass();
inline constexpr int kTestRegisterWindow = 901;

}  // namespace rodo::test
