// Loads arbitrary text as the bundle's StatusBarView interface file, through the
// real class set, then drives whatever view came out through the store the way
// the running program does, and has both front ends draw it after each step.
// Any crash, leak or sanitizer report is a fault; a file the loader refuses is fine.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "display/StatusBarView.h"
#include "platform/terminal/StatusItemPicture.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/view/StatusBar.h"
#include "state/Store.h"
#include "tests/fakes/FakeBundle.h"
#include "tests/fakes/FakeUserDefaults.h"

namespace {

// One resources folder for the whole run, removed at exit.
struct Resources {
  Resources() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
  }
  ~Resources() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

// What the tray and the terminal make of the item as it is now.
void drawBoth(velmora::platform::StatusItem& item) {
  static const velmora::tray::StatusItemRenderer renderer(velmora::platform::Appearance::Light);
  renderer.render(item);
  velmora::terminal::StatusItemPicture::of(item, {"[V]", "   "});
}

void drive(velmora::Store& store, velmora::platform::StatusItem& item) {
  drawBoth(item);
  for (float fraction : {0.0f, 0.5349f, 0.7f, 0.95f, 1.2f, -0.001f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 1e30f}) {
    store.cpuUsage.setValue(fraction);
    store.memoryUsage.setValue(fraction);
    store.diskUsage.setValue(fraction);
  }
  drawBoth(item);
  store.colors.setValue(true);
  store.diskUsage.setValue(0.9f);
  for (auto* cell : {&store.cpuStatus, &store.memoryStatus, &store.diskStatus}) {
    cell->setValue(!cell->value());
    store.activeWidgets.setValue(static_cast<std::int8_t>(store.activeWidgets.value() - 1));
    drawBoth(item);
  }
  for (std::int8_t count : {std::int8_t{0}, std::int8_t{3}, std::int8_t{-128}, std::int8_t{127}})
    store.activeWidgets.setValue(count);
  drawBoth(item);
  store.colors.setValue(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Resources resources;
  {
    std::ofstream file(resources.folder / "StatusBarView.json", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) std::abort();
  }
  velmora::fakes::FakeBundle bundle;
  bundle.resources = resources.folder;
  velmora::fakes::FakeUserDefaults defaults;
  // Some inputs start with a widget switched off, as a user's stored choice would.
  defaults.values["memoryStatus"] = size % 2 == 0;
  velmora::Store store(defaults);
  if (auto view = velmora::StatusBarView::createFromNib(bundle, store)) {
    velmora::platform::StatusItem item(84);
    item.button()->addSubview(view);
    drive(store, item);
  }
  return 0;
}
