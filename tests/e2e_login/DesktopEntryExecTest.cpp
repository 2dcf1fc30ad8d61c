#include "tests/e2e_login/DesktopEntryExec.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using Args = std::vector<std::string>;

struct ExecCase {
  const char* text;
  std::optional<Args> expected;
};

class DesktopEntryExecTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopEntryExecTest, ParsesTheExecKeyByTheDesktopEntryRules) {
  EXPECT_EQ(execArguments(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DesktopEntryExecTest,
    ::testing::Values(
        ExecCase{"[Desktop Entry]\nExec=/opt/a/launcher\n", Args{"/opt/a/launcher"}},
        ExecCase{"[Desktop Entry]\nExec = \"/opt/My Apps/launcher\"\n", Args{"/opt/My Apps/launcher"}},
        // String escapes come off first, then the quoting: \\\\ is one backslash.
        ExecCase{"[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b/\\\\$x\\\\\"q/100%%\"\n", Args{"/opt/a\\b/$x\"q/100%"}},
        ExecCase{"[Desktop Entry]\nExec=/bin/prog %U --flag\n", Args{"/bin/prog", "--flag"}},
        ExecCase{"# c\n[Other]\nExec=/wrong\n[Desktop Entry]\nName=x\nExec=/right\n[After]\nExec=/no\n", Args{"/right"}},
        ExecCase{"[Desktop Entry]\nName=x\n", std::nullopt},
        ExecCase{"[Other]\nExec=/wrong\n", std::nullopt},
        ExecCase{"[Desktop Entry]\nExec=\"/opt/unterminated\n", std::nullopt},
        ExecCase{"[Desktop Entry]\nExec=/opt/a;rm\n", std::nullopt},
        ExecCase{"[Desktop Entry]\nExec=\"/opt/%f\"\n", std::nullopt},
        ExecCase{"[Desktop Entry]\nExec=\"/opt/a\"b\n", std::nullopt},
        ExecCase{"[Desktop Entry]\nExec=/opt/\\q\n", std::nullopt}));

}  // namespace
}  // namespace velmora::testing
