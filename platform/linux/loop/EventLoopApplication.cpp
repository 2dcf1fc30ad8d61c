#include "platform/linux/loop/EventLoopApplication.h"

namespace velmora::linux_platform {

EventLoopApplication::EventLoopApplication(EventLoop& loop) : loop_(loop) {
  loop_.onTerminationSignal([this] { terminate(); });
}

EventLoopApplication::~EventLoopApplication() { loop_.onTerminationSignal({}); }

int EventLoopApplication::run(platform::ApplicationDelegate& delegate) {
  delegate_ = &delegate;
  delegate.applicationDidFinishLaunching();
  return loop_.run();
}

void EventLoopApplication::terminate(int status) {
  // A second request (a signal after the quit item) must not tell the delegate twice.
  if (terminating_) return;
  terminating_ = true;
  if (delegate_) delegate_->applicationWillTerminate();
  loop_.stop(status);
}

}  // namespace velmora::linux_platform
