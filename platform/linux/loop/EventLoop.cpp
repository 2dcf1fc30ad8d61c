#include "platform/linux/loop/EventLoop.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/loop/EndOfTurn.h"
#include "platform/services/ErrorReport.h"

namespace velmora::linux_platform {

namespace {

using Microseconds = std::chrono::microseconds;

// Timers due within this window of each other are served by one wakeup, so the
// samplers' one-second timers wake the process once a second, not once per timer.
constexpr std::uint64_t timerAccuracyUsec = 5000;

// The signals that ask the program to end. Ctrl-\ (SIGQUIT) is one: its default,
// a core dump, would leave a full-screen terminal as the program had set it.
constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGQUIT};

std::uint64_t nowUsec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

// The repeating timers of one interval that are due within the loop's accuracy
// of each other, served by one source: one turn of the loop runs them all,
// rather than one turn each. The source is a periodic timerfd: the kernel moves
// each fire on by the interval from the previous scheduled time, so a late
// wakeup never shifts the period and a wakeup costs no call to re-arm it; when
// the loop was busy for longer than an interval, the missed fires are skipped
// instead of run in a burst.
class EventLoop::Beat {
 public:
  Beat(sd_event* event, std::chrono::milliseconds interval, std::uint64_t dueUsec) : interval_(interval) {
    // Such a beat never fires and the loop goes on.
    timer_.reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timer_.valid()) {
      platform::reportErrno(errno, "cannot make a timer for the main loop; it never fires");
      return;
    }
    if (const int r = arm(dueUsec); r < 0) {
      platform::reportErrno(r, "cannot set a timer of the main loop; it never fires");
      return;
    }
    sd_event_source* source = nullptr;
    if (const int r = sd_event_add_io(event, &source, timer_.get(), EPOLLIN, &Beat::onTime, this); r < 0) {
      platform::reportErrno(r, "cannot add a timer to the main loop; it never fires");
      return;
    }
    source_.reset(source);
    next_ = dueUsec;
  }
  Beat(const Beat&) = delete;
  Beat& operator=(const Beat&) = delete;

  // Whether a timer of `interval` first due at `dueUsec` can fire with this beat:
  // neither before its time nor later than the accuracy lets any timer fire.
  bool takes(std::chrono::milliseconds interval, std::uint64_t dueUsec) const {
    if (!source_ || firing_ || interval != interval_) return false;
    return (dueUsec > next_ ? dueUsec - next_ : next_ - dueUsec) <= timerAccuracyUsec;
  }

  // Joins a timer first due at `dueUsec`; the beat waits for the later of its
  // next fire and that, so no timer fires early.
  void add(std::function<void()> action, std::uint64_t dueUsec) {
    actions_.push_back(std::move(action));
    if (!source_ || dueUsec <= next_) return;
    if (const int r = arm(dueUsec); r < 0) {
      platform::reportErrno(r, "cannot move a timer on; it stops");
      sd_event_source_set_enabled(source_.get(), SD_EVENT_OFF);
      return;
    }
    next_ = dueUsec;
  }

 private:
  std::uint64_t intervalUsec() const {
    // A zero interval would make the timerfd fire once only.
    const auto usec = std::chrono::duration_cast<Microseconds>(interval_).count();
    return usec > 0 ? static_cast<std::uint64_t>(usec) : 1;
  }

  // First due at `dueUsec` on the monotonic clock, then every interval; 0 or -errno.
  int arm(std::uint64_t dueUsec) {
    const auto at = [](std::uint64_t usec) {
      return timespec{static_cast<time_t>(usec / 1000000u), static_cast<long>(usec % 1000000u) * 1000};
    };
    const itimerspec period{at(intervalUsec()), at(dueUsec)};
    return timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &period, nullptr) == 0 ? 0 : -errno;
  }

  static int onTime(sd_event_source* source, int fd, std::uint32_t, void* self) noexcept {
    auto& beat = *static_cast<Beat*>(self);
    // The fires since the last read: however many were missed, the actions run once.
    std::uint64_t fires = 0;
    const ssize_t n = read(fd, &fires, sizeof fires);
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      // Switched off rather than left readable for ever.
      platform::reportErrno(errno, "cannot read a timer of the main loop; it stops");
      sd_event_source_set_enabled(source, SD_EVENT_OFF);
      return 0;
    }
    if (n != static_cast<ssize_t>(sizeof fires) || fires == 0) return 0;
    beat.next_ += fires * beat.intervalUsec();
    // Kept on (0) when an action fails: the others run and the next fire comes.
    beat.firing_ = true;
    for (auto& action : beat.actions_) guarded("a timer's action", action, 0);
    beat.firing_ = false;
    return 0;
  }

  std::chrono::milliseconds interval_;
  std::vector<std::function<void()>> actions_;
  std::uint64_t next_ = 0;
  // While the actions run, a timer they schedule gets a beat of its own.
  bool firing_ = false;
  // Closed after the source that watches it.
  FileDescriptor timer_;
  EventSource source_;
};

// One repeating timer: its action runs with its beat.
class EventLoop::EventTimer : public platform::Timer {
 public:
  explicit EventTimer(std::chrono::milliseconds interval) : interval_(interval) {}
  std::chrono::milliseconds interval() const override { return interval_; }

 private:
  std::chrono::milliseconds interval_;
};

std::unique_ptr<EventLoop> EventLoop::open() {
  // A loop of its own rather than the thread's default one: sd-event checks the
  // thread of a default loop with a gettid() call at every turn.
  sd_event* event = nullptr;
  if (const int r = sd_event_new(&event); r < 0) {
    platform::reportErrno(r, "cannot set up the main loop: sd_event_new");
    return nullptr;
  }
  std::unique_ptr<EventLoop> loop(new EventLoop(EventLoopRef(event)));
  // On failure the sources added so far and the loop are released with it.
  if (const int r = loop->addTerminationSignals(); r < 0) {
    platform::reportErrno(r, "cannot set up the main loop: sd_event_add_signal");
    return nullptr;
  }
  return loop;
}

EventLoop::EventLoop(EventLoopRef event) : event_(std::move(event)) {}

int EventLoop::addTerminationSignals() {
  for (int sig : terminationSignals) {
    sd_event_source* source = nullptr;
    const int r =
        sd_event_add_signal(event_.get(), &source, sig | SD_EVENT_SIGNAL_PROCMASK, &EventLoop::onSignal, this);
    if (r < 0) return r;
    signalSources_.emplace_back(source);
  }
  return 0;
}

EventLoop::~EventLoop() {
  // Timers first: their actions may own objects that still refer to the loop.
  beats_.clear();
  timers_.clear();
  // A termination signal that came while the loop was ending belongs to the end
  // already under way; taken now, it cannot kill the process once the signals'
  // default handling is back.
  sigset_t termination;
  sigemptyset(&termination);
  for (int sig : terminationSignals) sigaddset(&termination, sig);
  const timespec noWait{};
  while (sigtimedwait(&termination, nullptr, &noWait) > 0) {
  }
}

platform::Timer& EventLoop::scheduleRepeating(std::chrono::milliseconds interval, std::function<void()> action) {
  // Counted from this moment, not from the loop's last wakeup, so the first fire
  // is one full interval after scheduling even inside a long callback.
  const std::uint64_t due =
      nowUsec() + static_cast<std::uint64_t>(std::chrono::duration_cast<Microseconds>(interval).count());
  const auto beat = std::find_if(beats_.begin(), beats_.end(), [&](const auto& b) { return b->takes(interval, due); });
  if (beat != beats_.end()) {
    (*beat)->add(std::move(action), due);
  } else {
    beats_.push_back(std::make_unique<Beat>(event_.get(), interval, due));
    beats_.back()->add(std::move(action), due);
  }
  timers_.push_back(std::make_unique<EventTimer>(interval));
  return *timers_.back();
}

int EventLoop::run() {
  // sd-event dispatches one event a turn. The work asked for at the end of one
  // is done there, not in turns of its own, each of which would cost the loop
  // another pass and another system call: a second's samples, the redraw they
  // ask for and the flush of what it drew are one turn.
  // What was asked for before the loop ran is done before it first waits.
  endTurn();
  for (;;) {
    if (const int r = sd_event_run(event_.get(), UINT64_MAX); r < 0) {
      platform::reportErrno(r, "the main loop failed");
      return 1;
    }
    if (sd_event_get_state(event_.get()) == SD_EVENT_FINISHED) break;
    endTurn();
  }
  int status = 0;
  if (const int r = sd_event_get_exit_code(event_.get(), &status); r < 0) {
    platform::reportErrno(r, "the main loop failed");
    return 1;
  }
  return status;
}

void EventLoop::endTurn() {
  // What was asked for first, then what runs every turn (the display's flush
  // after the drawing asked for); what those ask for runs before the loop waits.
  const auto anyAsked = [this] {
    return std::any_of(endsOfTurn_.begin(), endsOfTurn_.end(), [](const EndOfTurn* end) { return end && end->asked_; });
  };
  endingTurn_ = true;
  do {
    while (anyAsked()) {
      // By place, as actions may make or end others.
      for (std::size_t i = 0; i < endsOfTurn_.size(); ++i) {
        EndOfTurn* end = endsOfTurn_[i];
        if (!end || !end->asked_) continue;
        end->asked_ = false;
        guarded("a deferred action", end->action_);
      }
    }
    for (std::size_t i = 0; i < endsOfTurn_.size(); ++i)
      if (EndOfTurn* end = endsOfTurn_[i]; end && end->runs_ == EndOfTurn::Runs::EveryTurn)
        guarded("the end of a turn", end->action_);
  } while (anyAsked());
  endingTurn_ = false;
  std::erase(endsOfTurn_, nullptr);
}

void EventLoop::removeEndOfTurn(EndOfTurn& end) {
  const auto place = std::find(endsOfTurn_.begin(), endsOfTurn_.end(), &end);
  if (place == endsOfTurn_.end()) return;
  if (endingTurn_)
    *place = nullptr;
  else
    endsOfTurn_.erase(place);
}

void EventLoop::stop(int status) { sd_event_exit(event_.get(), status); }

void EventLoop::onTerminationSignal(std::function<void()> action) { terminationAction_ = std::move(action); }

int EventLoop::onSignal(sd_event_source*, const struct signalfd_siginfo*, void* self) noexcept {
  auto& loop = *static_cast<EventLoop*>(self);
  // Kept on when the action fails, so that the next signal tries again.
  return guarded(
      "the termination signal's action",
      [&] {
        if (loop.terminationAction_)
          loop.terminationAction_();
        else
          loop.stop(0);
      },
      0);
}

}  // namespace velmora::linux_platform
