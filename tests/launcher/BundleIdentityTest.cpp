#include <gtest/gtest.h>

#include "launcher/AppDelegate.h"
#include "platform/linux/session/BundleInfo.h"

namespace velmora::launcher {
namespace {

using linux_platform::BundleInfo;

// The launcher knows Velmora only by this constant; the built bundles must agree.
TEST(LauncherIdentity, MainAppBundleIdIsTheIdentifierInVelmorasInfoFile) {
  const auto velmora = BundleInfo::read(BundleInfo::infoFileOf(VELMORA_APP_BUNDLE_DIR));
  ASSERT_TRUE(velmora);
  EXPECT_EQ(velmora->identifier, AppDelegate::mainAppBundleId());

  const auto launcher = BundleInfo::read(BundleInfo::infoFileOf(VELMORA_LAUNCHER_BUNDLE_DIR));
  ASSERT_TRUE(launcher);
  EXPECT_FALSE(launcher->identifier.empty());
  EXPECT_NE(launcher->identifier, AppDelegate::mainAppBundleId());
  EXPECT_EQ(launcher->executable, "launcher");
}

}  // namespace
}  // namespace velmora::launcher
