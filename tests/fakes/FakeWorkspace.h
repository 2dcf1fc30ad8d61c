#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/Workspace.h"
#include "tests/fakes/CallLog.h"

namespace velmora::fakes {

class FakeWorkspace : public platform::Workspace {
 public:
  std::vector<platform::RunningApplication> running;
  bool launchResult = true;
  std::vector<std::string> launched;
  // What the last launch asked to be told when its program ends.
  std::function<void()> whenEnded;
  CallLog* log = nullptr;

  std::vector<platform::RunningApplication> runningApplications() override {
    if (log) log->record("runningApplications");
    return running;
  }
  bool launchApplication(const std::string& path, std::function<void()> ended) override {
    if (log) log->record("launchApplication " + path);
    launched.push_back(path);
    if (launchResult) whenEnded = std::move(ended);
    return launchResult;
  }
};

}  // namespace velmora::fakes
