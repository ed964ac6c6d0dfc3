// A register test with the breach handling installed and now set to
// 14.06.2024 12:00 in Warsaw: what the breach windows and "Do zrobienia"
// are measured against.
#pragma once

#include "register_driver.h"
#include "rodo/breach/breach.h"
#include "warsaw_time.h"

namespace rodo::test {

class BreachClockTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    breach::install(db());
    setNow(local(2024, 6, 14, 12, 0));
  }
  void TearDown() override {
    breach::uninstall();
    RegisterTest::TearDown();
  }
};

}  // namespace rodo::test
