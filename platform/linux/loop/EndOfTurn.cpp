#include "platform/linux/loop/EndOfTurn.h"

#include <utility>

#include "platform/linux/loop/EventLoop.h"

namespace velmora::linux_platform {

EndOfTurn::EndOfTurn(EventLoop& loop, std::function<void()> action, Runs runs)
    : loop_(loop), action_(std::move(action)), runs_(runs) {
  loop_.addEndOfTurn(*this);
}

EndOfTurn::~EndOfTurn() { loop_.removeEndOfTurn(*this); }

}  // namespace velmora::linux_platform
