#include "platform/linux/settings/KeyFilePath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/CaseName.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/PasswordDatabaseHome.h"

namespace velmora::linux_platform {
namespace {

using testing::EnvironmentVariable;

struct Location {
  const char* name;
  const char* configHome;  // nullptr: unset
  const char* home;        // nullptr: unset
  const char* identifier;
  std::optional<std::string> expected;  // "~" stands for the password database's home
};

void PrintTo(const Location& row, std::ostream* os) { *os << row.name; }

class KeyFilePathTest : public ::testing::TestWithParam<Location> {};

TEST_P(KeyFilePathTest, FindsTheApplicationsFileInTheConfigFolder) {
  const Location& row = GetParam();
  EnvironmentVariable configHome("XDG_CONFIG_HOME", row.configHome);
  EnvironmentVariable home("HOME", row.home);
  std::optional<std::string> expected = row.expected;
  if (expected && expected->front() == '~') expected = testing::passwordDatabaseHome() + expected->substr(1);

  const auto path = keyFilePath(row.identifier);
  EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, KeyFilePathTest,
                         ::testing::Values(Location{"ConfigHomeWins", "/cfg", "/home/u", "org.velmora.Velmora",
                                                    "/cfg/org.velmora.Velmora.conf"},
                                           Location{"DefaultConfigFolder", nullptr, "/home/u", "org.velmora.Velmora",
                                                    "/home/u/.config/org.velmora.Velmora.conf"},
                                           Location{"EmptyConfigHomeIgnored", "", "/home/u", "org.velmora.Velmora",
                                                    "/home/u/.config/org.velmora.Velmora.conf"},
                                           Location{"RelativeConfigHomeIgnored", "rel/cfg", "/home/u",
                                                    "org.velmora.Velmora", "/home/u/.config/org.velmora.Velmora.conf"},
                                           Location{"HomeFromPasswordDatabase", nullptr, nullptr, "org.velmora.Velmora",
                                                    "~/.config/org.velmora.Velmora.conf"},
                                           Location{"RelativeHomeIgnored", nullptr, "home", "org.velmora.Velmora",
                                                    "~/.config/org.velmora.Velmora.conf"},
                                           Location{"ParentFolderRefused", "/cfg", "/home/u", "../escape",
                                                    std::nullopt},
                                           Location{"SlashRefused", "/cfg", "/home/u", "org/velmora", std::nullopt},
                                           Location{"HiddenNameRefused", "/cfg", "/home/u", ".velmora", std::nullopt},
                                           Location{"SpaceRefused", "/cfg", "/home/u", "org velmora", std::nullopt},
                                           Location{"EmptyRefused", "/cfg", "/home/u", "", std::nullopt}),
                         testing::caseName);

}  // namespace
}  // namespace velmora::linux_platform
