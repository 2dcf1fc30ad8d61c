#pragma once

#include <systemd/sd-bus.h>

#include <cstring>
#include <optional>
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

// What a NameOwnerChanged signal tells; an owner is a unique name, empty for none.
struct NameOwnerChange {
  std::string_view name;
  std::string_view oldOwner;
  std::string_view newOwner;
};

// The change a NameOwnerChanged signal tells, if the bus itself sent it. A
// match rule's sender= filters only broadcasts: any peer can send a signal of
// that name straight to our unique name, and the bus stamps every message with
// its real sender, so one from anybody else is forged and tells nothing.
inline std::optional<NameOwnerChange> nameOwnerChange(sd_bus_message* signal) {
  const char* sender = sd_bus_message_get_sender(signal);
  if (!sender || std::strcmp(sender, "org.freedesktop.DBus") != 0) return std::nullopt;
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) <= 0) return std::nullopt;
  return NameOwnerChange{name, oldOwner, newOwner};
}

}  // namespace velmora::linux_platform
