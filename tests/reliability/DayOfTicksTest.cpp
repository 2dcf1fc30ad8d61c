// A day of ticks on the manual clock through the real /proc and statvfs
// readers, samplers, store and view, with the tray's renderer drawing the
// status item after every change: resident memory and open descriptors must
// not grow once the program has warmed up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "platform/linux/host/ProcHostCounters.h"
#include "platform/linux/host/StatvfsFileSystem.h"
#include "platform/tray/StatusItemRenderer.h"
#include "platform/view/StatusBar.h"
#include "tests/reliability/MonitorRig.h"
#include "tests/support/OpenDescriptors.h"

namespace velmora::testing {
namespace {

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes the program holds on the heap right now, as its allocator counts them.
long liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long>(mallinfo2().uordblks);
#endif
}

// Resident memory grows without a leak under AddressSanitizer, whose allocator
// keeps freed blocks and their shadow; allow for that there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long residentToleranceKiB = 4096;
#else
constexpr long residentToleranceKiB = 1024;
#endif

TEST(DayOfTicks, ResidentMemoryAndDescriptorsStayFlat) {
  linux_platform::ProcHostCounters host;
  linux_platform::StatvfsFileSystem fileSystem;
  MonitorRig rig(host, fileSystem);

  platform::StatusItem item(84);
  item.button()->addSubview(rig.view);
  const tray::StatusItemRenderer renderer(platform::Appearance::Dark);
  bool changed = true;
  rig.view->setChangeHandler([&] { changed = true; });
  std::size_t pixels = 0;
  auto runFor = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      rig.tick();
      if (!changed) continue;
      changed = false;
      for (const auto& pixmap : renderer.render(item)) pixels += pixmap.argb.size();
    }
  };

  // The colour-coded state draws the most; switch it on halfway through warm-up.
  runFor(300);
  rig.store.colors.setValue(true);
  runFor(300);
  const long memoryAfterWarmUp = residentKiB();
  const long heapAfterWarmUp = liveHeapBytes();
  const long descriptorsAfterWarmUp = openDescriptors();

  runFor(86400 - 600);

  EXPECT_EQ(rig.loop.now(), std::chrono::hours(24));
  EXPECT_GT(pixels, 0u);
  EXPECT_TRUE(rig.console.lines.empty()) << rig.console.lines.front();
  EXPECT_EQ(rig.memoryText().back(), '%');
  EXPECT_EQ(rig.diskText().back(), '%');
  EXPECT_EQ(openDescriptors(), descriptorsAfterWarmUp);
  // Anything kept per tick, even one byte, shows over 85800 ticks.
  EXPECT_LE(liveHeapBytes() - heapAfterWarmUp, 16 * 1024) << "from " << heapAfterWarmUp << " bytes";
  EXPECT_LE(residentKiB() - memoryAfterWarmUp, residentToleranceKiB) << "from " << memoryAfterWarmUp << " KiB";
}

}  // namespace
}  // namespace velmora::testing
