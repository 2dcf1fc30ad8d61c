#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/terminal/PtyProcess.h"
#include "tests/terminal/TerminalScreen.h"
#include "tests/terminal/TmuxSession.h"

using namespace velmora::testing;

namespace {

// Hundreds of megabytes of escape sequences can reach the bar (a stuck
// mouse, a huge paste, a hostile program on the terminal). They are read a
// slice at a time, so every figure that changes meanwhile is drawn while the
// flood goes on.
TEST(TerminalInputFlood, FiguresAreDrawnWhileInputPoursIn) {
  TempDir dir;
  std::ofstream(dir.path() / "tray_icon.txt") << "<V>\n";
  const std::string d = dir.path().string();
  constexpr int rows = 30, columns = 100;
  PtyProcess bar({TERMINAL_BAR_DRIVER, d + "/picks", d}, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"}, rows, columns);
  TerminalScreen screen(rows, columns);
  std::size_t shown = 0;
  auto valueRowHas = [&](const std::string& figure) {
    return [&, figure](std::string_view) {
      screen.feed(std::string_view(bar.output()).substr(shown));
      shown = bar.output().size();
      return screen.row(1).find(figure) != std::string::npos;
    };
  };
  ASSERT_TRUE(bar.readUntil(valueRowHas("11%"))) << bar.output();

  // Presses on the item from writers that never stop, each opening or
  // closing its menu: every one is work for the bar, and nothing is picked.
  std::string chunk;
  while (chunk.size() < 4096) chunk += TmuxSession::mouseReport(TmuxSession::MouseForm::Sgr, 0, 0, 90);
  std::atomic<bool> stop{false};
  std::atomic<bool> flooding{true};
  std::atomic<std::size_t> typed{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i)
    writers.emplace_back([&] {
      while (!stop) {
        if (!bar.type(chunk)) break;
        typed += chunk.size();
      }
      if (!stop) flooding = false;
    });
  // The bar reads what pours in; from a few megabytes on it is a flood. What
  // it draws meanwhile is read too, so it never waits to write.
  const bool flooded = bar.readUntil([&](std::string_view) { return typed >= 2u << 20; }, 0, std::chrono::seconds(60));
  const std::size_t typedBefore = typed;
  // Each signal gives the driver's first figure its next value.
  int drawn = 0;
  for (const char* figure : {"100%", "5%", "11%", "100%", "5%", "11%"}) {
    if (!flooded) break;
    ::kill(bar.pid(), SIGUSR1);
    if (!bar.readUntil(valueRowHas(figure), 0, std::chrono::seconds(30))) break;
    ++drawn;
  }
  const std::size_t typedDuring = typed - typedBefore;
  stop = true;
  for (auto& writer : writers) writer.join();
  ASSERT_TRUE(flooded) << typed << " bytes typed";
  EXPECT_EQ(drawn, 6) << "figures drawn during the flood\n" << screen.row(0) << "\n" << screen.row(1);
  EXPECT_TRUE(flooding) << "the terminal took the flood throughout";
  EXPECT_GT(typedDuring, 0u) << "the flood went on while the figures were drawn";
}

}  // namespace
