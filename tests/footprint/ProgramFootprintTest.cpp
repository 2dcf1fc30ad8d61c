#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>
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
                                           Program{"launcher", LAUNCHER_EXECUTABLE}),
                         [](const auto& info) { return std::string(info.param.name); });

// Velmora is one program with both front ends in it: the tray is linked in, so
// nothing is loaded at run time, and it brings no drawing or font library.
TEST(VelmoraFootprint, CarriesTheTrayAndLoadsNothingAtRunTime) {
  const std::string symbols = toolOutput({NM, VELMORA_EXECUTABLE});
  // velmora::tray::TrayStatusBar's constructor.
  EXPECT_NE(symbols.find(" T _ZN7velmora4tray13TrayStatusBarC"), std::string::npos);
  const std::string imports = toolOutput({READELF, "--dyn-syms", "--wide", VELMORA_EXECUTABLE});
  ASSERT_NE(imports.find(" UND sd_bus_"), std::string::npos) << imports.substr(0, 400);
  EXPECT_FALSE(std::regex_search(imports, std::regex(" UND dl(open|mopen|sym|vsym)\\b"))) << imports;
  const std::string dynamic = toolOutput({READELF, "--dynamic", VELMORA_EXECUTABLE});
  for (const char* library : {"libdl.", "libcairo", "libpixman", "libfontconfig", "libfreetype", "libpng"})
    EXPECT_EQ(dynamic.find(library), std::string::npos) << library << " in\n" << dynamic;
}

}  // namespace
}  // namespace velmora::testing
