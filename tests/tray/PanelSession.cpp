#include "tests/tray/PanelSession.h"

#include <vector>

namespace velmora::testing {

PanelSession::PanelSession(std::string watcherProgram, std::string velmoraProgram, std::string portalProgram)
    : TrayPeers(std::move(watcherProgram), std::move(portalProgram)), velmoraProgram_(std::move(velmoraProgram)) {}

::testing::AssertionResult PanelSession::startVelmora() {
  velmora = std::make_unique<ChildProcess>(std::vector<std::string>{velmoraProgram_});
  service = "org.kde.StatusNotifierItem-" + std::to_string(velmora->pid()) + "-1";
  if (host->pumpUntil([&] { return host->nameHasOwner(service); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no item from Velmora: " << velmora->standardError();
}

void PanelSession::end() {
  velmora.reset();
  watcher.reset();
  portal.reset();
  host.reset();
}

}  // namespace velmora::testing
