#include "platform/services/ErrorReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace velmora::platform {

namespace {

// One write per line, so lines from two processes sharing a terminal never interleave.
void writeLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void reportError(std::string_view message) {
  std::string line = "velmora: ";
  line.append(message);
  line.push_back('\n');
  writeLine(line);
}

void reportErrno(int error, std::string_view message) {
  std::string line(message);
  line.append(": ");
  line.append(std::strerror(std::abs(error)));
  reportError(line);
}

}  // namespace velmora::platform
