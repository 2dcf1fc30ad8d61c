#pragma once

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace velmora::testing {

// This user's home folder as the password database has it; empty when it has none.
inline std::string passwordDatabaseHome() {
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace velmora::testing
