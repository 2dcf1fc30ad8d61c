#pragma once

#include <string>
#include <vector>

#include "platform/services/LoginItems.h"
#include "tests/fakes/CallLog.h"

namespace velmora::fakes {

class FakeLoginItems : public platform::LoginItems {
 public:
  bool result = true;
  std::vector<std::pair<std::string, bool>> calls;
  CallLog* log = nullptr;

  bool setLoginItemEnabled(const std::string& id, bool enabled) override {
    if (log) log->record("setLoginItemEnabled " + id + (enabled ? " true" : " false"));
    calls.emplace_back(id, enabled);
    return result;
  }
};

}  // namespace velmora::fakes
