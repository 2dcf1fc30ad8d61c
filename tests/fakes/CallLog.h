#pragma once

#include <string>
#include <vector>

namespace velmora::fakes {

// An ordered record of platform calls, shared by several fakes so a test can
// check the order in which the system used them.
struct CallLog {
  std::vector<std::string> calls;
  void record(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace velmora::fakes
