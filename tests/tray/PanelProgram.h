#pragma once

#include <filesystem>
#include <string>

namespace velmora::testing {

// A link named `name` in `dir` to `program`: started through it, the program
// runs under that name, as tray items see a panel's process.
inline std::filesystem::path panelProgram(const std::filesystem::path& dir, const std::string& program,
                                          const std::string& name) {
  const std::filesystem::path link = dir / name;
  std::filesystem::remove(link);
  std::filesystem::create_symlink(program, link);
  return link;
}

}  // namespace velmora::testing
