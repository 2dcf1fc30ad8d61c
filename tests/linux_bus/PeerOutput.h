#pragma once

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace velmora::testing {

// The test peer program (tests/linux_bus/BusTestPeer.cpp).
inline std::string busTestPeer() { return VELMORA_BUS_TEST_PEER; }

inline size_t countLines(const ChildProcess& child, const std::string& line) {
  std::istringstream out(child.standardOutput());
  size_t count = 0;
  for (std::string l; std::getline(out, l);) count += l == line;
  return count;
}

// Waits until the child printed `line` (a whole line of its standard output).
inline bool waitForLine(const ChildProcess& child, const std::string& line,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return waitUntil([&] { return countLines(child, line) > 0; }, timeout);
}

}  // namespace velmora::testing
