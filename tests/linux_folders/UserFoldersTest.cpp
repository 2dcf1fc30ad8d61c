#include "platform/linux/folders/UserFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/PasswordDatabaseHome.h"

namespace velmora::linux_platform {
namespace {

using testing::EnvironmentVariable;
using testing::passwordDatabaseHome;

struct Environment {
  const char* name;
  const char* home;        // nullptr: unset
  const char* configHome;  // nullptr: unset
  // "~" stands for this user's home in the password database.
  const char* expectedHome;
  const char* expectedConfig;
};

void PrintTo(const Environment& row, std::ostream* os) { *os << row.name; }

std::string expanded(const char* expected) {
  const std::string text = expected;
  return text.front() == '~' ? passwordDatabaseHome() + text.substr(1) : text;
}

std::optional<std::string> text(const std::optional<std::filesystem::path>& path) {
  return path ? std::optional<std::string>(path->string()) : std::nullopt;
}

class UserFoldersTest : public ::testing::TestWithParam<Environment> {};

TEST_P(UserFoldersTest, FindsHomeAndConfigFolder) {
  const Environment& row = GetParam();
  ASSERT_EQ(passwordDatabaseHome().front(), '/');
  EnvironmentVariable home("HOME", row.home);
  EnvironmentVariable configHome("XDG_CONFIG_HOME", row.configHome);

  EXPECT_EQ(text(homeFolder()), expanded(row.expectedHome));
  EXPECT_EQ(text(configFolder()), expanded(row.expectedConfig));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserFoldersTest,
    ::testing::Values(Environment{"BothSet", "/home/u", "/cfg", "/home/u", "/cfg"},
                      Environment{"ConfigUnset", "/home/u", nullptr, "/home/u", "/home/u/.config"},
                      Environment{"ConfigEmpty", "/home/u", "", "/home/u", "/home/u/.config"},
                      Environment{"ConfigRelative", "/home/u", "cfg", "/home/u", "/home/u/.config"},
                      Environment{"ConfigDotRelative", "/home/u", "./cfg", "/home/u", "/home/u/.config"},
                      Environment{"HomeUnset", nullptr, nullptr, "~", "~/.config"},
                      Environment{"HomeEmpty", "", nullptr, "~", "~/.config"},
                      Environment{"HomeRelative", "home/u", nullptr, "~", "~/.config"},
                      Environment{"HomeRelativeConfigSet", "home/u", "/cfg", "~", "/cfg"},
                      Environment{"HomeRoot", "/", nullptr, "/", "/.config"}),
    testing::caseName);

}  // namespace
}  // namespace velmora::linux_platform
