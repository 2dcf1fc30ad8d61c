#include "platform/terminal/OutputCapture.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/files/WriteAll.h"
#include "platform/services/ErrorReport.h"

namespace velmora::terminal {

namespace {

// A repeating error line over a day must not grow without bound; the latest
// lines are the ones worth showing.
constexpr std::size_t keptBytes = 16 * 1024;

}  // namespace

std::unique_ptr<OutputCapture> OutputCapture::start(sd_event* event) {
  std::unique_ptr<OutputCapture> capture(new OutputCapture());
  linux_platform::FileDescriptor terminal(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!terminal.valid()) return nullptr;
  capture->terminal_ = fdopen(terminal.get(), "w");
  if (!capture->terminal_) return nullptr;
  terminal.release();  // the stream's now
  if (!capture->capture(STDOUT_FILENO, event)) return nullptr;
  // Standard error sent elsewhere (a file, a log) is left alone.
  if (isatty(STDERR_FILENO)) capture->capture(STDERR_FILENO, event);
  return capture;
}

bool OutputCapture::capture(int fd, sd_event* event) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  linux_platform::FileDescriptor readEnd(ends[0]);
  // Closed on the way out: `fd` holds the pipe's write end from here on.
  const linux_platform::FileDescriptor writeEnd(ends[1]);
  linux_platform::FileDescriptor original(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (!original.valid() || dup2(writeEnd.get(), fd) < 0) return false;
  auto stream = std::make_unique<Stream>(Stream{fd, std::move(original), std::move(readEnd), {}, {}});
  // Without a source the pipe still keeps what fits in it until the end.
  sd_event_source* source = nullptr;
  if (const int r = sd_event_add_io(event, &source, stream->pipe.get(), EPOLLIN, onOutput, stream.get()); r < 0)
    platform::reportErrno(r, "cannot follow the output kept while the bar is shown; only what fits in a pipe is kept");
  else
    stream->source.reset(source);
  streams_.push_back(std::move(stream));
  return true;
}

int OutputCapture::onOutput(sd_event_source*, int, std::uint32_t, void* stream) noexcept {
  return linux_platform::guarded("keeping the output printed under the bar",
                                 [&] { drain(*static_cast<Stream*>(stream)); });
}

void OutputCapture::drain(Stream& stream) {
  char buffer[4096];
  for (ssize_t n; (n = ::read(stream.pipe.get(), buffer, sizeof buffer)) > 0;) {
    stream.kept.append(buffer, static_cast<std::size_t>(n));
    if (stream.kept.size() > keptBytes) {
      auto cut = stream.kept.find('\n', stream.kept.size() - keptBytes);
      stream.kept.erase(0, cut == std::string::npos ? stream.kept.size() - keptBytes : cut + 1);
    }
  }
}

OutputCapture::~OutputCapture() {
  std::fflush(stdout);
  for (auto& stream : streams_) {
    stream->source.reset();
    drain(*stream);
    dup2(stream->original.get(), stream->fd);
    linux_platform::writeAll(stream->fd, stream->kept);
  }
  if (terminal_) std::fclose(terminal_);
}

}  // namespace velmora::terminal
