#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

namespace velmora::app {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<const char*> arguments;  // after the program name
  std::optional<int> status;
  std::string out;  // the start of standard output
  std::string err;  // the start of standard error
  friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }
};

const std::string usage = "Usage: velmora [--help | --version]\n";

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, TakesOnlyHelpAndVersion) {
  const auto& c = GetParam();
  std::vector<const char*> argv{"/usr/lib/velmora/Velmora.app/Contents/MacOS/Velmora"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  argv.push_back(nullptr);
  const auto answer = handleCommandLine(static_cast<int>(argv.size() - 1), argv.data());
  EXPECT_EQ(answer ? std::optional<int>(answer->status) : std::nullopt, c.status);
  const std::string out = answer ? answer->out : "";
  const std::string err = answer ? answer->err : "";
  EXPECT_EQ(out.substr(0, c.out.size()), c.out);
  EXPECT_EQ(err.substr(0, c.err.size()), c.err);
  EXPECT_EQ(out.empty(), c.out.empty()) << out;
  EXPECT_EQ(err.empty(), c.err.empty()) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"None", {}, std::nullopt, "", ""},
        CommandLineCase{"Help", {"--help"}, 0, usage + "Shows CPU, memory", ""},
        CommandLineCase{"Version", {"--version"}, 0, "velmora " VELMORA_VERSION "\n", ""},
        CommandLineCase{"ShortHelp", {"-h"}, 2, "", "velmora: unrecognised argument '-h'\n" + usage},
        CommandLineCase{"Unknown", {"--tray"}, 2, "", "velmora: unrecognised argument '--tray'\n" + usage},
        CommandLineCase{"Empty", {""}, 2, "", "velmora: unrecognised argument ''\n" + usage},
        CommandLineCase{
            "HelpWithMore", {"--help", "--terminal"}, 2, "", "velmora: unrecognised argument '--terminal'\n" + usage},
        CommandLineCase{"FileAfterVersion", {"--version", "x"}, 2, "", "velmora: unrecognised argument 'x'\n" + usage},
        CommandLineCase{"TwoUnknown", {"a", "b"}, 2, "", "velmora: unrecognised argument 'a'\n" + usage}),
    testing::caseName);

}  // namespace
}  // namespace velmora::app
