#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace velmora::testing {

// The lines of a program's output or a captured screen, without their '\n'.
inline std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The words of a line, as a shell splits a command's columns.
inline std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

}  // namespace velmora::testing
