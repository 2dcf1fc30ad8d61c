#pragma once

#include <string>
#include <string_view>

namespace velmora::linux_platform {

// The match rule for the bus's NameOwnerChanged signals about `name`: a bus name,
// which needs no quoting in a rule.
inline std::string nameOwnerChangedMatch(std::string_view name) {
  std::string rule =
      "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
      "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='";
  rule += name;
  rule += '\'';
  return rule;
}

}  // namespace velmora::linux_platform
