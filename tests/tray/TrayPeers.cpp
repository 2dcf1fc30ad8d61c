#include "tests/tray/TrayPeers.h"

#include "tests/tray/PanelProgram.h"

namespace velmora::testing {

TrayPeers::TrayPeers(std::string watcherProgram, std::string portalProgram)
    : watcherProgram_(std::move(watcherProgram)), portalProgram_(std::move(portalProgram)) {}

::testing::AssertionResult startOwner(TrayHost& host, std::unique_ptr<ChildProcess>& process,
                                      std::vector<std::string> argv, const std::string& busName) {
  process = std::make_unique<ChildProcess>(std::move(argv));
  if (host.pumpUntil([&] { return host.nameHasOwner(busName); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << busName << " did not appear: " << process->standardError();
}

namespace {

// Ends `process` and waits until the bus has seen its name go.
void stop(TrayHost& host, std::unique_ptr<ChildProcess>& process, const std::string& busName) {
  if (!process) return;
  process.reset();
  host.pumpUntil([&] { return !host.nameHasOwner(busName); });
}

}  // namespace

::testing::AssertionResult TrayPeers::startWatcher(TrayHost& host, const std::string& panel) {
  stop(host, watcher, "org.kde.StatusNotifierWatcher");
  return startOwner(host, watcher, {panelProgram(programs_.path(), watcherProgram_, panel).string()},
                    "org.kde.StatusNotifierWatcher");
}

::testing::AssertionResult TrayPeers::startPortal(TrayHost& host, const std::vector<std::string>& options) {
  stopPortal(host);
  std::vector<std::string> argv{portalProgram_};
  argv.insert(argv.end(), options.begin(), options.end());
  return startOwner(host, portal, argv, "org.freedesktop.portal.Desktop");
}

void TrayPeers::stopPortal(TrayHost& host) { stop(host, portal, "org.freedesktop.portal.Desktop"); }

}  // namespace velmora::testing
