#pragma once

#include "platform/services/Application.h"
#include "tests/fakes/CallLog.h"

namespace velmora::fakes {

class FakeApplication : public platform::Application {
 public:
  int terminated = 0;
  CallLog* log = nullptr;
  void terminate() override {
    if (log) log->record("terminate");
    ++terminated;
  }
};

}  // namespace velmora::fakes
