#include "platform/linux/frontend/FrontEndChoice.h"

namespace velmora::linux_platform {

FrontEnd chooseFrontEnd(bool sessionBus, bool trayHost, bool xembedTray, bool usableTerminal) {
  if (sessionBus && trayHost) return FrontEnd::Tray;
  if (xembedTray) return FrontEnd::XembedTray;
  if (usableTerminal) return FrontEnd::Terminal;
  return sessionBus ? FrontEnd::WaitForHost : FrontEnd::None;
}

}  // namespace velmora::linux_platform
