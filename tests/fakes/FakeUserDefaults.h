#pragma once

#include <map>
#include <string>

#include "platform/services/UserDefaults.h"
#include "tests/fakes/CallLog.h"

namespace velmora::fakes {

class FakeUserDefaults : public platform::UserDefaults {
 public:
  std::map<std::string, bool, std::less<>> values;
  int reads = 0;
  CallLog* log = nullptr;

  bool hasObject(std::string_view key) const override {
    ++const_cast<FakeUserDefaults*>(this)->reads;
    return values.find(key) != values.end();
  }
  bool boolForKey(std::string_view key) const override {
    ++const_cast<FakeUserDefaults*>(this)->reads;
    auto it = values.find(key);
    return it != values.end() && it->second;
  }
  void setBool(bool value, std::string_view key) override {
    values[std::string(key)] = value;
    if (log) log->record("setBool " + std::string(key) + "=" + (value ? "true" : "false"));
  }
};

}  // namespace velmora::fakes
