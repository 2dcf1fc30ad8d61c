#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace velmora::testing {
namespace {

// What a binutils tool prints.
std::string toolOutput(std::vector<std::string> argv) {
  ChildProcess tool(std::move(argv));
  EXPECT_EQ(tool.waitForExit(std::chrono::seconds(30)), 0) << tool.standardError();
  return tool.standardOutput();
}

struct Program {
  const char* name;
  const char* path;
  friend void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }
};

class ProgramFootprint : public ::testing::TestWithParam<Program> {};

// A shared libstdc++ costs a process about 1.4 MiB of touched pages, and any
// iostream sets up the whole C++ locale machinery at start; each program
// carries the few runtime parts it uses instead.
TEST_P(ProgramFootprint, CarriesItsShareOfTheCppRuntimeAndNoStreams) {
  const std::string dynamic = toolOutput({READELF, "--dynamic", GetParam().path});
  ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("libstdc++"), std::string::npos) << dynamic;
  const std::string symbols = toolOutput({NM, GetParam().path});
  ASSERT_NE(symbols.find(" T "), std::string::npos) << symbols.substr(0, 200);
  // std::ios_base::Init::Init(), which every use of <iostream> runs at start.
  EXPECT_EQ(symbols.find("_ZNSt8ios_base4InitC"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ProgramFootprint,
                         ::testing::Values(Program{"Velmora", VELMORA_EXECUTABLE},
                                           Program{"launcher", LAUNCHER_EXECUTABLE},
                                           Program{"TrayModule", TRAY_MODULE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
