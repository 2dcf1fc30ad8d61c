#include "platform/linux/frontend/FrontEndChoice.h"

namespace velmora::linux_platform {

FrontEnd chooseFrontEnd(bool sessionBus, bool trayHost, bool usableTerminal) {
  if (sessionBus && trayHost) return FrontEnd::Tray;
  if (usableTerminal) return FrontEnd::Terminal;
  return sessionBus ? FrontEnd::WaitForHost : FrontEnd::None;
}

}  // namespace velmora::linux_platform
