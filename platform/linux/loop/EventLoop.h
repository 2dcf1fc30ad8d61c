#pragma once

#include <systemd/sd-event.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/services/RunLoop.h"

namespace velmora::linux_platform {

class EndOfTurn;

// The program's main loop, an sd-event loop the bus, the front end and the
// terminal input attach to as well. Each turn handles one event, then the
// work asked for at the end of it (EndOfTurn). SIGINT, SIGTERM and SIGQUIT are
// taken off the process's default handling and delivered here; by default they
// end the loop.
class EventLoop : public platform::RunLoop {
 public:
  // The loop: null, after one line on why, when it or its signal sources cannot be had.
  static std::unique_ptr<EventLoop> open();
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  platform::Timer& scheduleRepeating(std::chrono::milliseconds interval, std::function<void()> action) override;
  int run() override;
  void stop(int status) override;

  // Replaces what SIGINT, SIGTERM and SIGQUIT do; an empty action restores the default,
  // ending the loop with status 0.
  void onTerminationSignal(std::function<void()> action);

  sd_event* event() const { return event_.get(); }

 private:
  friend class EndOfTurn;
  class Beat;
  class EventTimer;
  explicit EventLoop(EventLoopRef event);
  // Takes the termination signals; 0, or the negative errno of the source that failed.
  int addTerminationSignals();
  static int onSignal(sd_event_source* source, const struct signalfd_siginfo* info, void* self) noexcept;
  void addEndOfTurn(EndOfTurn& end) { endsOfTurn_.push_back(&end); }
  void removeEndOfTurn(EndOfTurn& end);
  void endTurn();

  // Released in the reverse order: timers, signal sources, then the loop.
  EventLoopRef event_;
  std::vector<EventSource> signalSources_;
  std::function<void()> terminationAction_;
  std::vector<std::unique_ptr<Beat>> beats_;
  std::vector<std::unique_ptr<EventTimer>> timers_;
  // In the order they were made; one that goes while a turn ends leaves a gap
  // there, closed once the turn is over.
  std::vector<EndOfTurn*> endsOfTurn_;
  bool endingTurn_ = false;
};

}  // namespace velmora::linux_platform
