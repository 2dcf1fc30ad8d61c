#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/NotificationCenter.h"
#include "tests/fakes/CallLog.h"

namespace velmora::fakes {

// Delivers posted notifications to this process's own observers at once.
class FakeNotificationCenter : public platform::NotificationCenter {
 public:
  struct Registration {
    std::shared_ptr<void> observer;
    std::function<void()> callback;
    std::string name;
    std::string object;
  };
  struct Posted {
    std::string name;
    std::string object;
  };
  std::vector<Registration> observers;
  std::vector<Posted> posted;
  CallLog* log = nullptr;
  // False: as without a bus, observers are taken but nothing can ever arrive.
  bool canDeliver = true;

  void postNotification(const std::string& name, const std::string& object) override {
    if (log) log->record("post " + name + " " + object);
    posted.push_back({name, object});
  }
  bool addObserver(std::shared_ptr<void> observer, std::function<void()> callback, const std::string& name,
                   const std::string& object) override {
    if (log) log->record("addObserver " + name + " " + object);
    if (!canDeliver) return false;
    observers.push_back({std::move(observer), std::move(callback), name, object});
    return true;
  }
  // What the bus would deliver: a notification from another process.
  void deliver(const std::string& name, const std::string& object) {
    auto snapshot = observers;
    for (auto& r : snapshot)
      if (r.name == name && r.object == object) r.callback();
  }
};

}  // namespace velmora::fakes
