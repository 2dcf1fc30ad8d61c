#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace velmora::testing {
namespace {

struct FrontEnd {
  const char* name;
  const char* library;
  friend void PrintTo(const FrontEnd& frontEnd, std::ostream* out) { *out << frontEnd.name; }
};

class FrontEndReaders : public ::testing::TestWithParam<FrontEnd> {};

// The front ends draw the figures the display hands them: none of them calls
// a reader of the machine's counters (the /proc files, statvfs) of its own.
TEST_P(FrontEndReaders, CallNoReaderOfTheMachinesCounters) {
  ChildProcess nm({NM, "--demangle", "--undefined-only", GetParam().library});
  ASSERT_EQ(nm.waitForExit(std::chrono::seconds(30)), 0) << nm.standardError();
  const std::string needed = nm.standardOutput();
  ASSERT_NE(needed.find(" U "), std::string::npos) << needed.substr(0, 200);
  for (const char* reader : {"ProcHostCounters", "ProcFile", "StatvfsFileSystem", "statvfs", "HostCounters"})
    EXPECT_EQ(needed.find(reader), std::string::npos) << GetParam().name << " calls " << reader;
}

INSTANTIATE_TEST_SUITE_P(Shipped, FrontEndReaders,
                         ::testing::Values(FrontEnd{"Tray", TRAY_LIBRARY}, FrontEnd{"Terminal", TERMINAL_LIBRARY}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
