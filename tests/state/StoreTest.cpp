#include "state/Store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/linux/settings/KeyFilePath.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"
#include "tests/fakes/FakeUserDefaults.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

struct StoredChoices {
  const char* name;
  const char* file;  // nullptr: no settings file at all
  bool cpu, memory, disk, colors;
  int active;
};

void PrintTo(const StoredChoices& row, std::ostream* os) { *os << row.name; }

class StoreLoadTest : public ::testing::TestWithParam<StoredChoices> {};

TEST_P(StoreLoadTest, LoadsTheStoredChoicesAndCountsShownWidgetsWithoutStoringAnything) {
  const StoredChoices& row = GetParam();
  testing::TempHome home;
  const auto path = linux_platform::keyFilePath("org.velmora.Velmora").value();
  if (row.file) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << row.file;
  }

  linux_platform::KeyFileUserDefaults defaults(path);
  Store store(defaults);

  EXPECT_EQ(store.cpuStatus.value(), row.cpu);
  EXPECT_EQ(store.memoryStatus.value(), row.memory);
  EXPECT_EQ(store.diskStatus.value(), row.disk);
  EXPECT_EQ(store.colors.value(), row.colors);
  EXPECT_EQ(store.activeWidgets.value(), row.active);
  EXPECT_EQ(store.cpuUsage.value(), 0.0f);
  EXPECT_EQ(store.memoryUsage.value(), 0.0f);
  EXPECT_EQ(store.diskUsage.value(), 0.0f);
  if (row.file)
    EXPECT_EQ(velmora::testing::fileText(path), row.file);
  else
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(
    StoredFiles, StoreLoadTest,
    ::testing::Values(StoredChoices{"NothingStored", nullptr, true, true, true, false, 3},
                      StoredChoices{"CpuStatusFalse", "cpuStatus=false\n", false, true, true, false, 2},
                      StoredChoices{"AllThreeFalse", "cpuStatus=false\nmemoryStatus=false\ndiskStatus=false\n", false,
                                    false, false, false, 0},
                      StoredChoices{"ColorsTrue", "colors=true\n", true, true, true, true, 3},
                      StoredChoices{"PresentTrueKeys", "cpuStatus=true\ncolors=false\n", true, true, true, false, 3},
                      StoredChoices{"NonBooleanKeepsDefault", "cpuStatus=maybe\nmemoryStatus=false\ncolors=sometimes\n",
                                    true, false, true, false, 2},
                      StoredChoices{"KeysInASectionAreNotOurs", "[other]\ncpuStatus=false\ncolors=true\n", true, true,
                                    true, false, 3}),
    testing::caseName);

struct Setting {
  const char* key;
  Observable<bool> Store::*cell;
  bool defaultValue;
};

void PrintTo(const Setting& setting, std::ostream* os) { *os << setting.key; }

class StorePersistenceTest : public ::testing::TestWithParam<Setting> {};

TEST_P(StorePersistenceTest, EveryWriteIsStoredBeforeLaterSubscribersRunAlsoWhenUnchanged) {
  const Setting& setting = GetParam();
  fakes::CallLog log;
  fakes::FakeUserDefaults defaults;
  defaults.log = &log;
  Store store(defaults);
  Observable<bool>& cell = store.*setting.cell;
  cell.subscribe(std::make_shared<int>(),
                 [&](bool newValue, bool) { log.record(std::string("view ") + (newValue ? "true" : "false")); });

  const bool flipped = !setting.defaultValue;
  const std::string stored = std::string("setBool ") + setting.key + "=" + (flipped ? "true" : "false");
  const std::string viewed = std::string("view ") + (flipped ? "true" : "false");
  cell.setValue(flipped);
  cell.setValue(flipped);
  EXPECT_EQ(log.calls, (std::vector<std::string>{stored, viewed, stored, viewed}));
  EXPECT_EQ(defaults.values.at(setting.key), flipped);
}

INSTANTIATE_TEST_SUITE_P(Choices, StorePersistenceTest,
                         ::testing::Values(Setting{"cpuStatus", &Store::cpuStatus, true},
                                           Setting{"memoryStatus", &Store::memoryStatus, true},
                                           Setting{"diskStatus", &Store::diskStatus, true},
                                           Setting{"colors", &Store::colors, false}),
                         [](const auto& info) { return std::string(info.param.key); });

TEST(StoreTest, ConstructionReadsButStoresNothing) {
  fakes::CallLog log;
  fakes::FakeUserDefaults defaults;
  defaults.values = {{"cpuStatus", false}, {"colors", true}};
  defaults.log = &log;
  Store store(defaults);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(defaults.values.size(), 2u);
}

TEST(StoreTest, UsageCellsAndWidgetCountAreNeverStored) {
  fakes::CallLog log;
  fakes::FakeUserDefaults defaults;
  defaults.log = &log;
  Store store(defaults);
  store.cpuUsage.setValue(0.5f);
  store.memoryUsage.setValue(0.75f);
  store.diskUsage.setValue(1.25f);
  store.activeWidgets.setValue(1);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_TRUE(defaults.values.empty());
}

TEST(StoreTest, WidgetCountIsNotRecountedAfterAChoiceChanges) {
  fakes::FakeUserDefaults defaults;
  Store store(defaults);
  store.cpuStatus.setValue(false);
  store.diskStatus.setValue(false);
  EXPECT_EQ(store.activeWidgets.value(), 3);
}

TEST(StoreTest, AChoiceSurvivesARestartThroughTheSettingsFile) {
  testing::TempHome home;
  const auto path = linux_platform::keyFilePath("org.velmora.Velmora").value();
  {
    linux_platform::KeyFileUserDefaults defaults(path);
    Store store(defaults);
    store.diskStatus.setValue(false);
    store.colors.setValue(true);
  }
  linux_platform::KeyFileUserDefaults defaults(path);
  Store restarted(defaults);
  EXPECT_FALSE(restarted.diskStatus.value());
  EXPECT_TRUE(restarted.colors.value());
  EXPECT_EQ(restarted.activeWidgets.value(), 2);
}

TEST(StoreTest, AStoreMadeByATestIsFreedWithEverythingItsCellsHold) {
  fakes::FakeUserDefaults defaults;
  auto store = std::make_unique<Store>(defaults);
  auto observer = std::make_shared<int>();
  std::weak_ptr<int> watch = observer;
  store->colors.subscribe(std::move(observer), [](bool, bool) {});
  store.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace velmora
