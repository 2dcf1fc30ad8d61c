#include "platform/services/StandardUserDefaults.h"

#include <atomic>
#include <map>
#include <string>

#include "platform/services/ErrorReport.h"

namespace velmora::platform {

namespace {

// Stands in when a program chose no defaults: the values last for this run.
class RunOnlyUserDefaults final : public UserDefaults {
 public:
  bool hasObject(std::string_view key) const override { return values_.find(key) != values_.end(); }
  bool boolForKey(std::string_view key) const override {
    const auto it = values_.find(key);
    return it != values_.end() && it->second;
  }
  void setBool(bool value, std::string_view key) override { values_[std::string(key)] = value; }

 private:
  std::map<std::string, bool, std::less<>> values_;
};

std::atomic<UserDefaults*> chosen{nullptr};

}  // namespace

void setStandardUserDefaults(UserDefaults& defaults) { chosen.store(&defaults, std::memory_order_release); }

UserDefaults& standardUserDefaults() {
  if (UserDefaults* defaults = chosen.load(std::memory_order_acquire)) return *defaults;
  static UserDefaults* const runOnly = [] {
    reportError("no settings storage was chosen; choices last for this run only");
    return new RunOnlyUserDefaults;
  }();
  return *runOnly;
}

}  // namespace velmora::platform
