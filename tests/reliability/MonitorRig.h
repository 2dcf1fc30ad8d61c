#pragma once

#include <memory>
#include <string>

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

// The running program's data path on a manual clock: the real samplers, store
// and status bar view (from the shipped interface file), reading whichever host
// counters and file system the test hands in.
class MonitorRig {
 public:
  MonitorRig(platform::HostCounters& host, platform::FileSystem& fileSystem) {
    bundle.resources = VELMORA_RESOURCES_DIR;
    view = StatusBarView::createFromNib(bundle, store);
    startSamplers({store, host, fileSystem, loop, console});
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
  std::shared_ptr<StatusBarView> view;
};

}  // namespace velmora::testing
