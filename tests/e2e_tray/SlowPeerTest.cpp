// The real Velmora against a peer that sends calls and never reads the
// replies: the bus soon stops taking Velmora's messages, and what Velmora would
// send meanwhile must not pile up in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"
#include "tests/tray/PanelSession.h"

namespace velmora::testing {
namespace {

// A field of /proc/<pid>/status in kibibytes ("VmRSS", "VmHWM"), or -1.
long statusKib(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with(field + ":")) continue;
    std::istringstream value(line.substr(field.size() + 1));
    long kib = -1;
    value >> kib;
    return kib;
  }
  return -1;
}

class VelmoraSlowPeer : public ::testing::Test, public PanelSession {
 protected:
  // The bus holds a few megabytes for a connection, as a busy session bus
  // would once a slow reader's replies filled its buffers.
  VelmoraSlowPeer()
      : PanelSession(TRAY_TEST_WATCHER, VELMORA_EXECUTABLE),
        bus("<limit name=\"max_incoming_bytes\">4000000</limit>") {}
  void SetUp() override {
    host = std::make_unique<TrayHost>();
    ASSERT_TRUE(startWatcher());
    ASSERT_TRUE(startVelmora());
    ASSERT_TRUE(host->pumpUntil([&] { return !host->iconPixmaps(service).empty(); }));
  }
  void TearDown() override { end(); }

  TempHome home;
  PrivateSessionBus bus;
};

TEST_F(VelmoraSlowPeer, AnswersNobodyReadsDoNotPileUpInVelmora) {
  const long before = statusKib(velmora->pid(), "VmRSS");
  ASSERT_GT(before, 0);
  const MenuLayout layout = host->menuLayout(service);
  const MenuEntry* colorsEntry = layout.find("Colors");
  ASSERT_TRUE(colorsEntry);
  const std::int32_t colors = colorsEntry->id;
  const auto settings = home.configHome() / "org.velmora.Velmora.conf";
  {
    sd_bus* raw = nullptr;
    ASSERT_GE(sd_bus_open_user(&raw), 0);
    const linux_platform::BusConnection slow(raw);
    // Each answer holds the item's pixmaps, some 70 KB: 3000 of them are far
    // more than the bus buffers for a connection.
    constexpr int calls = 3000;
    for (int i = 0; i < calls; ++i) {
      sd_bus_message* call = nullptr;
      ASSERT_GE(sd_bus_message_new_method_call(raw, &call, service.c_str(), "/StatusNotifierItem",
                                               "org.freedesktop.DBus.Properties", "GetAll"),
                0);
      const linux_platform::BusMessage message(call);
      ASSERT_GE(sd_bus_message_append(call, "s", "org.kde.StatusNotifierItem"), 0);
      // With a cookie asked for, the call wants an answer.
      std::uint64_t cookie = 0;
      ASSERT_GE(sd_bus_send(raw, call, &cookie), 0);
    }
    // Last, a click on Colors that wants no answer: once the choice is in the
    // settings file, Velmora has handled every call before it (one sender's
    // calls keep their order), while the peer still reads nothing.
    sd_bus_message* click = nullptr;
    ASSERT_GE(
        sd_bus_message_new_method_call(raw, &click, service.c_str(), "/MenuBar", "com.canonical.dbusmenu", "Event"), 0);
    const linux_platform::BusMessage clickMessage(click);
    ASSERT_GE(sd_bus_message_append(click, "isvu", colors, "clicked", "s", "", 0u), 0);
    ASSERT_GE(sd_bus_message_set_expect_reply(click, 0), 0);
    ASSERT_GE(sd_bus_send(raw, click, nullptr), 0);
    ASSERT_GE(sd_bus_flush(raw), 0);
    EXPECT_TRUE(waitUntil([&] { return fileText(settings).find("colors=true") != std::string::npos; },
                          std::chrono::seconds(60)))
        << fileText(settings);
    // The answers alone would be 200 MB; the bound leaves room for the freed
    // memory the sanitizer build's allocator holds back for a while.
    const long peak = statusKib(velmora->pid(), "VmHWM");
    EXPECT_LT(peak - before, 96 * 1024) << "resident " << before << " KiB before, at most " << peak << " KiB since";
  }
  // The slow peer is gone: Velmora answers a panel again. A call that came
  // while the stuck answers were still going out went unanswered, as any call
  // during the stall; a panel asks again, and that is answered.
  const auto id = [&] { return host->stringProperty(service, "Id"); };
  std::string answer = id();
  if (answer != "org.velmora.Velmora") answer = id();
  EXPECT_EQ(answer, "org.velmora.Velmora") << velmora->standardError();
  EXPECT_FALSE(host->iconPixmaps(service).empty());
  EXPECT_TRUE(velmora->running());
  // Said once, with the reason.
  const std::string said = velmora->standardError();
  const std::string why = "is not reading its answers";
  const auto first = said.find(why);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(why, first + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace velmora::testing
