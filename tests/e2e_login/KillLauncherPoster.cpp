// Posts "killLauncher" with Velmora's identifier as the object, the way Velmora
// does, and exits. Given a bus name, it first owns that name, so the login tests
// can post as Velmora (owning its identifier) or forge the notification.
// Exit status 0 once posted, 1 when the name could not be owned.
#include <string>

#include "platform/linux/bus/BusNotificationCenter.h"
#include "platform/linux/bus/SessionBus.h"

using velmora::linux_platform::BusNotificationCenter;
using velmora::linux_platform::SessionBus;

int main(int argc, char** argv) {
  SessionBus bus;
  if (argc > 1 && bus.requestName(argv[1]) != SessionBus::NameRequest::Owned) return 1;
  BusNotificationCenter center(bus);
  center.postNotification("killLauncher", VELMORA_BUNDLE_ID);
  return 0;
}
