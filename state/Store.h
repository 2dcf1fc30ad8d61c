#pragma once

#include <cstdint>
#include <string_view>

#include "platform/services/UserDefaults.h"
#include "state/Observable.h"

namespace velmora {

// The program's shared state: the usage figures the samplers publish, the
// user's four choices and the number of shown widgets. The choices are loaded
// from the user defaults when the store is made and stored on every write.
class Store {
 public:
  // The process's store, made from the standard user defaults on the first call
  // (once, even when several threads make that call together) and never destroyed.
  static Store& shared();

  explicit Store(platform::UserDefaults& defaults);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  platform::UserDefaults& defaults;
  Observable<float> cpuUsage{0.0f};
  Observable<float> memoryUsage{0.0f};
  Observable<float> diskUsage{0.0f};
  Observable<bool> cpuStatus{true};
  Observable<bool> memoryStatus{true};
  Observable<bool> diskStatus{true};
  Observable<bool> colors{false};
  // Counted once from the loaded choices; the status menu keeps it in step.
  Observable<std::int8_t> activeWidgets;

 private:
  void load(Observable<bool>& cell, std::string_view key);
  std::int8_t loadChoicesAndCountShown();
  void persist(Observable<bool>& cell, std::string_view key);
};

}  // namespace velmora
