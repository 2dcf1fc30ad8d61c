#pragma once

#include <string>
#include <vector>

#include "platform/services/Workspace.h"
#include "tests/fakes/CallLog.h"

namespace velmora::fakes {

class FakeWorkspace : public platform::Workspace {
 public:
  std::vector<platform::RunningApplication> running;
  bool launchResult = true;
  std::vector<std::string> launched;
  CallLog* log = nullptr;

  std::vector<platform::RunningApplication> runningApplications() override {
    if (log) log->record("runningApplications");
    return running;
  }
  bool launchApplication(const std::string& path) override {
    if (log) log->record("launchApplication " + path);
    launched.push_back(path);
    return launchResult;
  }
};

}  // namespace velmora::fakes
