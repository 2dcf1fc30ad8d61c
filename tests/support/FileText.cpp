#include "tests/support/FileText.h"

#include <fstream>
#include <sstream>

namespace velmora::testing {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace velmora::testing
