// One redraw of each front end after a figure changed, from the status bar
// view made from the shipped interface file: the tray drawing the status item
// into its icon pixmaps, and the terminal bar repainting through curses into a
// pseudo-terminal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "display/FigureRecords.h"
#include "display/StatusBarView.h"
#include "platform/linux/SdHandles.h"
#include "platform/terminal/TerminalStatusBar.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/view/StatusBar.h"
#include "state/Store.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/fakes/FakeUserDefaults.h"

namespace velmora {
namespace {

struct Display {
  Display() {
    bundle.resources = VELMORA_RESOURCES_DIR;
    view = StatusBarView::createFromNib(bundle, store);
    store.colors.setValue(true);
  }
  // The view on the item's button and its figures' records on the item, as Velmora has them.
  void show(platform::StatusItem& item) {
    item.button()->addSubview(view);
    FigureRecords::follow(store, view, readings, [&item](std::vector<platform::StatusFigure> figures) {
      item.setFigures(std::move(figures));
    });
  }
  // A new CPU figure every call, so every redraw has something to draw.
  void nextFigure() {
    figure = figure > 0.9f ? 0.05f : figure + 0.01f;
    store.cpuUsage.setValue(figure);
  }
  fakes::FakeUserDefaults defaults;
  Store store{defaults};
  fakes::FakeBundle bundle;
  std::shared_ptr<StatusBarView> view;
  MachineReadings readings;
  float figure = 0.05f;
};

void TrayRedraw(benchmark::State& state) {
  Display display;
  platform::StatusItem item(84);
  display.show(item);
  const tray::StatusItemRenderer renderer(platform::Appearance::Dark);
  std::size_t pixmapBytes = 0;
  for (auto _ : state) {
    display.nextFigure();
    pixmapBytes = 0;
    for (const tray::Pixmap& pixmap : renderer.render(item)) {
      pixmapBytes += pixmap.argb.size();
      benchmark::DoNotOptimize(pixmap);
    }
  }
  // What every read of the item's icon carries.
  state.counters["pixmap_bytes"] = static_cast<double>(pixmapBytes);
}
BENCHMARK(TrayRedraw);

// Standard output as a 100 x 30 pseudo-terminal for the run, drained as it fills.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{30, 100, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    fcntl(master_, F_SETFL, O_NONBLOCK);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 0);
  }
  ~PseudoTerminal() {
    dup2(savedOut_, STDOUT_FILENO);
    close(savedOut_);
    close(slave_);
    close(master_);
  }
  std::size_t drain() {
    std::size_t total = 0;
    char buffer[4096];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) total += static_cast<std::size_t>(n);
    return total;
  }

 private:
  int master_ = -1, slave_ = -1, savedOut_ = -1;
};

void TerminalRedraw(benchmark::State& state) {
  PseudoTerminal terminal;
  sd_event* event = nullptr;
  if (sd_event_default(&event) < 0) std::abort();
  const linux_platform::EventLoopRef eventRef(event);
  std::size_t written = 0;
  {
    Display display;
    auto bar = terminal::TerminalStatusBar::create(event, {});
    if (!bar) {
      state.SkipWithError("no terminal");
      return;
    }
    auto item = bar->statusItemWithLength(84);
    display.show(*item);
    while (sd_event_run(event, 0) > 0) {
    }
    terminal.drain();
    for (auto _ : state) {
      display.nextFigure();
      while (sd_event_run(event, 0) > 0) {
      }
      written += terminal.drain();
    }
    state.counters["bytes_per_redraw"] = static_cast<double>(written) / static_cast<double>(state.iterations());
  }
}
BENCHMARK(TerminalRedraw);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
