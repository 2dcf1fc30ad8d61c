#pragma once

#include <memory>
#include <string>

#include "display/FigureRecords.h"
#include "display/StatusBarView.h"
#include "platform/services/FileSystem.h"
#include "platform/services/HostCounters.h"
#include "samplers/StartSamplers.h"
#include "state/Store.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/fakes/ManualRunLoop.h"
#include "tests/fakes/RecordingConsole.h"

namespace velmora::testing {

// The running program's data path on a manual clock: the real samplers, store,
// status bar view (from the shipped interface file) and its figures' records,
// reading whichever host counters and file system the test hands in.
class MonitorRig {
 public:
  MonitorRig(platform::HostCounters& host, platform::FileSystem& fileSystem) {
    bundle.resources = VELMORA_RESOURCES_DIR;
    view = StatusBarView::createFromNib(bundle, store);
    FigureRecords::follow(store, view, readings,
                          [this](std::vector<platform::StatusFigure> records) { figures = std::move(records); });
    startSamplers({store, host, fileSystem, loop, console, readings});
  }

  void tick() { loop.advance(std::chrono::seconds(1)); }
  void ticks(int seconds) { loop.advance(std::chrono::seconds(seconds)); }

  std::string cpuText() const { return view->CPUValueLabel()->stringValue(); }
  std::string memoryText() const { return view->MemoryValueLabel()->stringValue(); }
  std::string diskText() const { return view->DiskValueLabel()->stringValue(); }

  fakes::FakeUserDefaults defaults;
  Store store{defaults};
  fakes::FakeBundle bundle;
  fakes::ManualRunLoop loop;
  fakes::RecordingConsole console;
  MachineReadings readings;
  std::shared_ptr<StatusBarView> view;
  // What the records last said, as a front end is handed them.
  std::vector<platform::StatusFigure> figures;
};

}  // namespace velmora::testing
