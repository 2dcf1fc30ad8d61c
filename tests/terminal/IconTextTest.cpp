#include <gtest/gtest.h>

#include <fstream>

#include "platform/terminal/IconText.h"
#include "tests/support/TempDir.h"

using velmora::terminal::loadIconText;
using velmora::platform::Image;

namespace {

TEST(IconText, ReadsTheTextFormNextToTheImage) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"[V]\n", {"[V]"}},
      {"/\\\r\n\\/\r\nthird\n", {"/\\", "\\/"}},
      {"top\n   \n", {"top"}},
      {"12345678901234567890\n", {"1234567890123456"}},
  };
  for (const auto& c : cases) {
    velmora::testing::TempDir dir;
    std::ofstream(dir.path() / "tray_icon.txt") << c.content;
    EXPECT_EQ(loadIconText(Image{"tray_icon", dir.path()}, true), c.lines);
  }
}

TEST(IconText, FallsBackToAGlyphWhenTheFileIsMissingOrBlank) {
  velmora::testing::TempDir dir;
  EXPECT_EQ(loadIconText(Image{"tray_icon", dir.path()}, false), std::vector<std::string>{"#"});
  EXPECT_EQ(loadIconText(Image{"tray_icon", dir.path()}, true), std::vector<std::string>{"\u25A6"});
  std::ofstream(dir.path() / "tray_icon.txt") << "\n  \n";
  EXPECT_EQ(loadIconText(Image{"tray_icon", dir.path()}, false), std::vector<std::string>{"#"});
}

}  // namespace
