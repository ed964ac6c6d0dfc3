#pragma once
// The name gtest gives a case of a parameterised test: the `name` field of
// its parameter (a row of the test's table of cases).
#include <gtest/gtest.h>

#include <string>

namespace rodo::test {

struct ByName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return std::string(row.param.name);
  }
};

}  // namespace rodo::test
