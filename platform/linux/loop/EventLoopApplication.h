#pragma once

#include "platform/linux/loop/EventLoop.h"
#include "platform/services/Application.h"

namespace velmora::linux_platform {

// The running application on the main event loop. SIGINT, SIGTERM and SIGQUIT end it the
// same way as terminate(), so the delegate hears of every orderly end.
class EventLoopApplication : public platform::Application {
 public:
  explicit EventLoopApplication(EventLoop& loop);
  ~EventLoopApplication() override;
  EventLoopApplication(const EventLoopApplication&) = delete;
  EventLoopApplication& operator=(const EventLoopApplication&) = delete;

  // Tells the delegate that launching has finished, then runs the loop until the
  // application terminates; returns the loop's exit status.
  int run(platform::ApplicationDelegate& delegate);
  void terminate() override { terminate(0); }
  // The same end, with the status the program exits with.
  void terminate(int status);

 private:
  EventLoop& loop_;
  platform::ApplicationDelegate* delegate_ = nullptr;
  bool terminating_ = false;
};

}  // namespace velmora::linux_platform
