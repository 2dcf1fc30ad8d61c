#pragma once

#include <gtest/gtest.h>

#include <string>

namespace velmora::testing {

// Names each case of a parameterised test after its `name` member, so listings
// read "Suite.Test/NoInfoFile" instead of an index or the case's bytes:
// INSTANTIATE_TEST_SUITE_P(Files, SomeTest, ::testing::Values(...), testing::caseName);
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};
inline constexpr CaseName caseName{};

}  // namespace velmora::testing
