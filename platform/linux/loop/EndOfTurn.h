#pragma once

#include <functional>

namespace velmora::linux_platform {

class EventLoop;

// Runs an action at the end of a turn of the program's loop, before the loop
// waits again. Asked for (schedule), it runs once at the end of the turn that
// asked, however many times it was asked meanwhile: work asked for by a burst
// of events (picks in one menu request, say) is done once. Made to run every
// turn, it runs at the end of each, after the work asked for. Done in the turn
// that asked for it, the work costs no turn of the loop of its own.
class EndOfTurn {
 public:
  enum class Runs { WhenAsked, EveryTurn };

  // The loop must outlive it.
  EndOfTurn(EventLoop& loop, std::function<void()> action, Runs runs = Runs::WhenAsked);
  ~EndOfTurn();
  EndOfTurn(const EndOfTurn&) = delete;
  EndOfTurn& operator=(const EndOfTurn&) = delete;

  void schedule() { asked_ = true; }

 private:
  friend class EventLoop;

  EventLoop& loop_;
  std::function<void()> action_;
  Runs runs_;
  bool asked_ = false;
};

}  // namespace velmora::linux_platform
