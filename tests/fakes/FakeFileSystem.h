#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/FileSystem.h"

namespace velmora::fakes {

// Each query takes the next scripted answer; the last one repeats.
class FakeFileSystem : public platform::FileSystem {
 public:
  std::string home = "/home/user";
  std::deque<std::optional<platform::FileSystemAttributes>> answers{platform::FileSystemAttributes{1000, 250}};
  std::vector<std::string> queriedPaths;

  std::string homeDirectory() override { return home; }
  std::optional<platform::FileSystemAttributes> attributesOfFileSystem(const std::string& path) override {
    queriedPaths.push_back(path);
    auto answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
};

}  // namespace velmora::fakes
