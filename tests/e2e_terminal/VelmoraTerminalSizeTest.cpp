#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/PtyProcess.h"

using namespace velmora::testing;

namespace {

auto has(std::string_view text) {
  return [text](std::string_view output) { return output.find(text) != std::string_view::npos; };
}

// Any process on the terminal can give it any size (`stty rows 10000 cols
// 10000`). The bar keeps what it draws, a few rows of a bounded width, so its
// memory stays as it was, with the menu open too.
TEST(VelmoraTerminalSize, AHugeTerminalCostsTheBarNoMemory) {
  TempHome home;
  PrivateSessionBus bus;
  PtyProcess velmora({VELMORA_EXECUTABLE}, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}, 24, 100);
  ASSERT_TRUE(velmora.readUntil(has("DISK"))) << velmora.output();
  const long before = velmora.residentKilobytes();
  ASSERT_GT(before, 0);
  constexpr long bound = 64 * 1024;
  std::size_t mark = velmora.output().size();
  velmora.resize(10000, 10000);
  // Each size is drawn anew, titles and all.
  ASSERT_TRUE(velmora.readUntil(has("DISK"), mark));
  EXPECT_LT(velmora.residentKilobytes() - before, bound) << "10000 x 10000";
  mark = velmora.output().size();
  ASSERT_TRUE(velmora.type("\r"));
  ASSERT_TRUE(velmora.readUntil(has("Quit Velmora"), mark));
  EXPECT_LT(velmora.residentKilobytes() - before, bound) << "10000 x 10000, the menu open";
  mark = velmora.output().size();
  velmora.resize(65535, 65535);
  ASSERT_TRUE(velmora.readUntil([](std::string_view s) { return has("DISK")(s) && has("Quit Velmora")(s); }, mark));
  EXPECT_LT(velmora.residentKilobytes() - before, bound) << "65535 x 65535, the menu open";
  // Giving the terminal back takes no more.
  EXPECT_EQ(velmora.end(), 0) << velmora.output();
}

}  // namespace
