#include "tests/e2e_login/DesktopEntryExec.h"

#include <gtest/gtest.h>

#include "tests/support/CaseName.h"

namespace velmora::testing {
namespace {

using Args = std::vector<std::string>;

struct ExecCase {
  const char* name;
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
        ExecCase{"PlainPath", "[Desktop Entry]\nExec=/opt/a/launcher\n", Args{"/opt/a/launcher"}},
        ExecCase{"QuotedPathWithSpaceAroundTheEquals", "[Desktop Entry]\nExec = \"/opt/My Apps/launcher\"\n",
                 Args{"/opt/My Apps/launcher"}},
        // String escapes come off first, then the quoting: \\\\ is one backslash.
        ExecCase{"StringEscapesThenQuoting", "[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b/\\\\$x\\\\\"q/100%%\"\n",
                 Args{"/opt/a\\b/$x\"q/100%"}},
        ExecCase{"FieldCodeDropped", "[Desktop Entry]\nExec=/bin/prog %U --flag\n", Args{"/bin/prog", "--flag"}},
        ExecCase{"OnlyTheDesktopEntryGroup",
                 "# c\n[Other]\nExec=/wrong\n[Desktop Entry]\nName=x\nExec=/right\n[After]\nExec=/no\n",
                 Args{"/right"}},
        ExecCase{"NoExecKey", "[Desktop Entry]\nName=x\n", std::nullopt},
        ExecCase{"NoDesktopEntryGroup", "[Other]\nExec=/wrong\n", std::nullopt},
        ExecCase{"UnterminatedQuote", "[Desktop Entry]\nExec=\"/opt/unterminated\n", std::nullopt},
        ExecCase{"ReservedCharacterUnquoted", "[Desktop Entry]\nExec=/opt/a;rm\n", std::nullopt},
        ExecCase{"FieldCodeInsideQuotes", "[Desktop Entry]\nExec=\"/opt/%f\"\n", std::nullopt},
        ExecCase{"TextAfterTheClosingQuote", "[Desktop Entry]\nExec=\"/opt/a\"b\n", std::nullopt},
        ExecCase{"UnknownEscape", "[Desktop Entry]\nExec=/opt/\\q\n", std::nullopt}),
    caseName);

}  // namespace
}  // namespace velmora::testing
