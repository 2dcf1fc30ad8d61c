// A second process for the settings tests: reads or sets one key of an
// application's settings, the way a later run of the program would.
//   settings_probe IDENTIFIER get KEY        prints true, false or unset
//   settings_probe IDENTIFIER set KEY true|false
//   settings_probe IDENTIFIER set-numbered PREFIX COUNT
//                                            sets PREFIX0 ... PREFIX<COUNT-1> to true, one pick each
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/linux/settings/KeyFilePath.h"
#include "platform/linux/settings/KeyFileUserDefaults.h"

int main(int argc, char** argv) {
  using velmora::linux_platform::KeyFileUserDefaults;
  if (argc < 4) return 2;
  const std::string_view command = argv[2];
  const std::string_view key = argv[3];
  KeyFileUserDefaults defaults(velmora::linux_platform::keyFilePath(argv[1]));
  if (command == "get" && argc == 4) {
    std::puts(!defaults.hasObject(key) ? "unset" : defaults.boolForKey(key) ? "true" : "false");
    return 0;
  }
  if (command == "set" && argc == 5) {
    defaults.setBool(std::string_view(argv[4]) == "true", key);
    return 0;
  }
  if (command == "set-numbered" && argc == 5) {
    for (int n = 0, count = std::stoi(argv[4]); n < count; ++n)
      defaults.setBool(true, std::string(key) + std::to_string(n));
    return 0;
  }
  return 2;
}
