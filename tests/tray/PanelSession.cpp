#include "tests/tray/PanelSession.h"

#include <vector>

namespace velmora::testing {

PanelSession::PanelSession(std::string watcherProgram, std::string velmoraProgram)
    : watcherProgram_(std::move(watcherProgram)), velmoraProgram_(std::move(velmoraProgram)) {}

::testing::AssertionResult PanelSession::startWatcher() {
  watcher = std::make_unique<ChildProcess>(std::vector<std::string>{watcherProgram_});
  if (host->pumpUntil([&] { return host->nameHasOwner("org.kde.StatusNotifierWatcher"); }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the test watcher did not appear: " << watcher->standardError();
}

::testing::AssertionResult PanelSession::startVelmora() {
  velmora = std::make_unique<ChildProcess>(std::vector<std::string>{velmoraProgram_});
  service = "org.kde.StatusNotifierItem-" + std::to_string(velmora->pid()) + "-1";
  if (host->pumpUntil([&] { return host->nameHasOwner(service); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no item from Velmora: " << velmora->standardError();
}

void PanelSession::end() {
  velmora.reset();
  watcher.reset();
  host.reset();
}

}  // namespace velmora::testing
