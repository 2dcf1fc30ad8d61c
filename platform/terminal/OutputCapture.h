#pragma once

#include <systemd/sd-event.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/SdHandles.h"

namespace velmora::terminal {

// While the bar is on the terminal, a line the program prints to standard
// output or error would land in the middle of it and stay there. This moves
// each of the two that is the terminal onto a pipe, keeps the latest text
// written to it, and writes that back out when it ends, once the terminal
// shows the user's own screen again. The bar draws through terminal().
class OutputCapture {
 public:
  // Nothing when the pipes cannot be made; the outputs then stay as they are.
  static std::unique_ptr<OutputCapture> start(sd_event* event);
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // The terminal as it was standard output.
  std::FILE* terminal() const { return terminal_; }

 private:
  struct Stream {
    int fd;                                   // 1 or 2
    linux_platform::FileDescriptor original;  // where it went before
    linux_platform::FileDescriptor pipe;      // read end of what it goes to now
    std::string kept;
    linux_platform::EventSource source;
  };
  OutputCapture() = default;
  bool capture(int fd, sd_event* event);
  static int onOutput(sd_event_source* source, int fd, std::uint32_t events, void* stream) noexcept;
  static void drain(Stream& stream);

  std::FILE* terminal_ = nullptr;
  std::vector<std::unique_ptr<Stream>> streams_;
};

}  // namespace velmora::terminal
