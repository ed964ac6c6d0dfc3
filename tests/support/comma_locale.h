// The C library's numbers as a Polish user's session has them: QApplication
// calls setlocale(LC_ALL, "") and, under pl_PL, printf and strtod then use a
// decimal comma. ctest makes pl_PL.UTF-8 in the build folder (the
// locale.pl_PL fixture) and points LOCPATH at it.
#pragma once

#include <clocale>
#include <string>

namespace rodo::test {

// Switches LC_NUMERIC to a locale with a decimal comma for as long as it
// lives; active() is false when the machine has none.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"pl_PL.UTF-8", "pl_PL.utf8", "pl_PL"})
      if (std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",") {
        active_ = true;
        return;
      }
    std::setlocale(LC_NUMERIC, previous_.c_str());
  }
  ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  bool active() const { return active_; }
  static constexpr const char* kMissing =
      "no locale with a decimal comma: make one with `localedef -i pl_PL -f UTF-8 DIR/pl_PL.UTF-8` and set LOCPATH=DIR "
      "(ctest's locale.pl_PL fixture does)";

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace rodo::test
