// The tests' private session bus starts only the services a test brings: a
// service installed for the user or on the machine (the desktop portal, whose
// services write into the user's home) is never started on it.
#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/SdHandles.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/TempDir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* portal = "org.freedesktop.portal.Desktop";

class PrivateSessionBusTest : public ::testing::Test {
 protected:
  PrivateSessionBusTest() {
    std::ofstream(script_) << "#!/bin/sh\ntouch '" << marker_.string() << "'\nexit 1\n";
    fs::permissions(script_, fs::perms::owner_all);
  }

  // A service file starting the script, in `folder`/dbus-1/services.
  void offerPortalIn(const fs::path& folder) const {
    fs::create_directories(folder / "dbus-1" / "services");
    std::ofstream(folder / "dbus-1" / "services" / (std::string(portal) + ".service"))
        << "[D-BUS Service]\nName=" << portal << "\nExec=" << script_.string() << "\n";
  }

  // Asks the portal for the colour scheme, as a desktop client does; the bus
  // starts the portal first if it can. The error's name, "" on success.
  static std::string callPortal() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) return "no bus";
    const linux_platform::BusConnection bus(raw);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    sd_bus_call_method(bus.get(), portal, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                       "ReadOne", &error, &reply, "ss", "org.freedesktop.appearance", "color-scheme");
    const linux_platform::BusMessage owned(reply);
    std::string name = error.name ? error.name : "";
    sd_bus_error_free(&error);
    return name;
  }

  TempHome home_;
  TempDir folder_;
  const fs::path script_ = folder_.path() / "portal";
  const fs::path marker_ = folder_.path() / "portal-started";
};

TEST_F(PrivateSessionBusTest, StartsNoServiceOfTheUsersOrTheMachines) {
  offerPortalIn(home_.home() / ".local" / "share");
  const fs::path dataDir = folder_.path() / "share";
  offerPortalIn(dataDir);
  const EnvironmentVariable dataDirs("XDG_DATA_DIRS", (dataDir.string() + ":/usr/local/share:/usr/share").c_str());
  const PrivateSessionBus bus;

  EXPECT_EQ(callPortal(), SD_BUS_ERROR_SERVICE_UNKNOWN);
  EXPECT_FALSE(fs::exists(marker_)) << "the bus started the user's portal";
}

TEST_F(PrivateSessionBusTest, StartsTheServicesATestBrings) {
  const fs::path services = folder_.path() / "test-services";
  offerPortalIn(services);
  const PrivateSessionBus bus("<servicedir>" + (services / "dbus-1" / "services").string() + "</servicedir>");

  // The script fails without taking the name: the call fails once it has run.
  EXPECT_EQ(callPortal(), "org.freedesktop.DBus.Error.Spawn.ChildExited");
  EXPECT_TRUE(fs::exists(marker_));
}

}  // namespace
}  // namespace velmora::testing
