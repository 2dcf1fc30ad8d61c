#pragma once

#include <string>
#include <string_view>

namespace velmora::linux_platform {

// Match rules for the bus's NameOwnerChanged signals. Bus names need no quoting
// in a rule.
inline std::string nameOwnerChangedRule(std::string_view argument, std::string_view name) {
  std::string rule =
      "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
      "interface='org.freedesktop.DBus',member='NameOwnerChanged',";
  rule += argument;
  rule += "='";
  rule += name;
  rule += '\'';
  return rule;
}

// About `name` alone.
inline std::string nameOwnerChangedMatch(std::string_view name) { return nameOwnerChangedRule("arg0", name); }

// About `nameSpace` and every name below it ("a.b" covers "a.b.c").
inline std::string nameOwnerChangedNamespaceMatch(std::string_view nameSpace) {
  return nameOwnerChangedRule("arg0namespace", nameSpace);
}

}  // namespace velmora::linux_platform
