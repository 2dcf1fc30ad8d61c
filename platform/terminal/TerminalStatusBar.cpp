#include "platform/terminal/TerminalStatusBar.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/CallbackGuard.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/services/ErrorReport.h"
#include "platform/terminal/IconText.h"
#include "platform/terminal/Utf8Text.h"

namespace velmora::terminal {

namespace {

constexpr std::string_view appName = "Velmora";
constexpr std::string_view hint = "click or Enter: menu";
// What one turn of the loop reads of the terminal, about what its input buffer
// holds: a flood (a huge paste, a stream of reports) then waits its turn and
// the figures go on being drawn.
constexpr std::size_t inputSlice = 4096;

bool sameWidths(const std::vector<StatusItemPicture>& a, const std::vector<StatusItemPicture>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.width() == y.width(); });
}

// Opens the terminal on `fd` anew for reading into `input`: a file description
// of its own, so its reads never wait while the shell's stay as they were.
// Returns 0, or a negative errno.
int openForReading(int fd, TerminalStatusBar::File& input) {
  char path[PATH_MAX];
  if (const int error = ttyname_r(fd, path, sizeof path); error != 0) return -error;
  linux_platform::FileDescriptor terminal(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!terminal.valid()) return -errno;
  TerminalStatusBar::File file(fdopen(terminal.get(), "r"));
  if (!file) return -errno;
  terminal.release();  // the stream's now
  input = std::move(file);
  return 0;
}

}  // namespace

std::unique_ptr<TerminalStatusBar> TerminalStatusBar::create(sd_event* event, std::function<void()> closed) {
  if (!isatty(STDOUT_FILENO)) return nullptr;
  // Size changes reach the loop as events; curses' own handler never runs.
  sigset_t winch, previous;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  if (pthread_sigmask(SIG_BLOCK, &winch, &previous) != 0) return nullptr;
  // Keys and clicks come from the terminal the bar is drawn on.
  File input;
  if (const int r = openForReading(STDOUT_FILENO, input); r < 0)
    platform::reportErrno(r, "the terminal cannot be opened for reading; the bar takes no keys or clicks");
  auto capture = OutputCapture::start(event);
  auto screen = CursesScreen::open(capture ? capture->terminal() : stdout, input ? input.get() : stdin);
  if (!screen) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return nullptr;
  }
  std::unique_ptr<TerminalStatusBar> bar(
      new TerminalStatusBar(std::move(input), std::move(capture), std::move(screen), std::move(closed)));
  if (!bar->attach(event)) return nullptr;
  return bar;
}

TerminalStatusBar::TerminalStatusBar(File input, std::unique_ptr<OutputCapture> capture,
                                     std::unique_ptr<CursesScreen> screen, std::function<void()> closed)
    : input_(std::move(input)), capture_(std::move(capture)), screen_(std::move(screen)), closed_(std::move(closed)) {}

bool TerminalStatusBar::attach(sd_event* event) {
  sd_event_source* source = nullptr;
  if (const int r = sd_event_add_defer(event, &source, onRedraw, this); r < 0) {
    platform::reportErrno(r, "cannot schedule the terminal bar's redraws");
    return false;
  }
  redrawSource_.reset(source);
  // Redraw after every other event of the same wakeup, so timers due together
  // give one redraw.
  sd_event_source_set_priority(source, SD_EVENT_PRIORITY_IDLE);
  sd_event_source_set_enabled(source, SD_EVENT_ONESHOT);
  // Without these the bar still shows, it only keeps its size or takes no input.
  if (const int r = sd_event_add_signal(event, &source, SIGWINCH, onResize, this); r < 0)
    platform::reportErrno(r, "cannot follow the terminal's size; the bar keeps its first size");
  else
    resizeSource_.reset(source);
  if (!input_) return true;
  if (const int r = sd_event_add_io(event, &source, fileno(input_.get()), EPOLLIN, onInput, this); r < 0) {
    platform::reportErrno(r, "cannot read the terminal; the bar takes no keys or clicks");
    return true;
  }
  inputSource_.reset(source);
  // Below the redraw, so whatever a slice of input changed is drawn before
  // the next slice is read.
  sd_event_source_set_priority(source, SD_EVENT_PRIORITY_IDLE + 1);
  if (const int r = sd_event_add_time_relative(event, &source, CLOCK_MONOTONIC, 0, 0, onSettle, this); r < 0) {
    platform::reportErrno(r, "cannot time the terminal's escape sequences; a lone Esc waits for the next key");
    return true;
  }
  settleSource_.reset(source);
  sd_event_source_set_enabled(source, SD_EVENT_OFF);
  return true;
}

TerminalStatusBar::~TerminalStatusBar() {
  for (auto& item : items_) item->setChangeHandler({});
  if (open_) open_->menu->setItemChangeHandler({});
}

std::shared_ptr<platform::StatusItem> TerminalStatusBar::statusItemWithLength(double length) {
  auto item = std::make_shared<platform::StatusItem>(length);
  item->setChangeHandler([this] {
    if (contentChanged()) setNeedsRedraw();
  });
  items_.push_back(item);
  setNeedsLayout();
  return item;
}

int TerminalStatusBar::onInput(sd_event_source*, int, std::uint32_t, void* self) noexcept {
  return linux_platform::guarded(
      "handling the terminal's input",
      [&] {
        // A hang-up shows as a read that ends or fails, after whatever came before it.
        static_cast<TerminalStatusBar*>(self)->readInput();
      },
      0);
}

void TerminalStatusBar::readInput() {
  // One slice a turn; what is left wakes the loop again.
  char buffer[inputSlice];
  ssize_t n = 0;
  do {
    n = ::read(fileno(input_.get()), buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    handle(decoder_.feed({buffer, static_cast<std::size_t>(n)}));
  } else if (n == 0 || errno != EAGAIN) {
    terminalClosed(n == 0 ? 0 : errno);
    return;
  }
  if (const auto delay = decoder_.settleDelayUsec(); settleSource_ && delay != 0) {
    sd_event_source_set_time_relative(settleSource_.get(), delay);
    sd_event_source_set_enabled(settleSource_.get(), SD_EVENT_ONESHOT);
  }
}

int TerminalStatusBar::onSettle(sd_event_source*, std::uint64_t, void* self) noexcept {
  return linux_platform::guarded(
      "handling a lone Esc",
      [&] {
        auto& bar = *static_cast<TerminalStatusBar*>(self);
        bar.handle(bar.decoder_.settle());
      },
      0);
}

void TerminalStatusBar::terminalClosed(int error) {
  // Nothing more will come from it; its source must not wake the loop again.
  inputSource_.reset();
  settleSource_.reset();
  if (error == 0 || error == EIO)
    platform::reportError("the terminal was closed; ending");
  else
    platform::reportErrno(error, "the terminal cannot be read; ending");
  if (closed_) closed_();
}

void TerminalStatusBar::handle(const std::vector<InputEvent>& events) {
  for (const auto& event : events) {
    if (event.kind == InputEvent::Kind::Press)
      handleClick(event.row, event.column);
    else
      handleKey(event.kind);
  }
}

int TerminalStatusBar::onResize(sd_event_source*, const struct signalfd_siginfo*, void* self) noexcept {
  return linux_platform::guarded(
      "following the terminal's size",
      [&] {
        auto& bar = *static_cast<TerminalStatusBar*>(self);
        bar.screen_->followTerminalSize();
        bar.setNeedsLayout();
      },
      0);
}

int TerminalStatusBar::onRedraw(sd_event_source*, void* self) noexcept {
  return linux_platform::guarded(
      "drawing the terminal bar", [&] { static_cast<TerminalStatusBar*>(self)->redraw(); }, 0);
}

void TerminalStatusBar::setNeedsRedraw() {
  if (redrawSource_) sd_event_source_set_enabled(redrawSource_.get(), SD_EVENT_ONESHOT);
}

bool TerminalStatusBar::contentChanged() const {
  if (drawnRevisions_.size() != items_.size()) return true;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->contentRevision() != drawnRevisions_[i]) return true;
  return false;
}

void TerminalStatusBar::setNeedsLayout() {
  layoutChanged_ = true;
  setNeedsRedraw();
}

// Each item in the room the items to its right leave, one column between two.
std::vector<StatusItemPicture> TerminalStatusBar::pictures() {
  std::vector<StatusItemPicture> result;
  result.reserve(items_.size());
  static const std::vector<std::string> noIcon;
  int room = screen_->columns();
  for (auto& item : items_) {
    platform::StatusBarButton* button = item->button();
    const auto& icon = button && button->image() ? iconText(*button->image()) : noIcon;
    result.push_back(StatusItemPicture::of(*item, icon).fitted(std::max(0, room)));
    room -= result.back().width() + 1;
  }
  return result;
}

// The runs of every item where they go on the screen. One row high, the bar
// shows each item's lower row (the figures) in it.
std::vector<TextRun> TerminalStatusBar::placedRuns() const {
  const bool oneRow = screen_->terminalRows() < StatusItemPicture::rows;
  std::vector<TextRun> placed;
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    const int left = itemLeft(i);
    const auto& runs = drawn_[i].runs();
    const bool hasLowerRow = std::any_of(runs.begin(), runs.end(), [](const TextRun& run) { return run.row > 0; });
    for (TextRun run : runs) {
      if (oneRow) {
        if (run.row != (hasLowerRow ? 1 : 0)) continue;
        run.row = 0;
      }
      run.column += left;
      placed.push_back(std::move(run));
    }
  }
  return placed;
}

void TerminalStatusBar::redraw() {
  if (!layoutChanged_ && !contentChanged()) return;
  drawnRevisions_.clear();
  for (const auto& item : items_) drawnRevisions_.push_back(item->contentRevision());
  auto now = pictures();
  // A change that leaves every item looking the same sends nothing.
  if (!layoutChanged_ && now == drawn_) return;
  // Items that keep their widths keep everything around them in place (the
  // titles, the rule, an open menu), so only the runs that changed are drawn
  // again: the cells of those that went blanked, those that came drawn.
  const bool barOnly = !layoutChanged_ && sameWidths(now, drawn_);
  layoutChanged_ = false;
  const std::vector<TextRun> before = barOnly ? std::move(placed_) : std::vector<TextRun>{};
  drawn_ = std::move(now);
  placed_ = placedRuns();
  const std::vector<TextRun>& after = placed_;
  auto drawn = [](const std::vector<TextRun>& runs, const TextRun& run) {
    return std::find(runs.begin(), runs.end(), run) != runs.end();
  };

  // Below the bar and its rule only an open menu is drawn; curses keeps the
  // rows down to its bottom border, never the rest of a tall terminal.
  int rowsInUse = StatusItemPicture::rows + 1;
  if (open_) {
    const MenuFrame frame = menuFrame();
    rowsInUse = std::max(rowsInUse, frame.top + frame.height);
  }
  if (barOnly) {
    // The common update, a figure that changed, is a few cells; with a menu
    // open curses keeps the menu's rows too, which a repaint would redraw.
    if (!open_) screen_->sendNextDirectly();
    // Cells a new run draws over need no blanking first.
    auto covered = [&](const TextRun& gone) {
      return std::any_of(after.begin(), after.end(), [&](const TextRun& run) {
        return run.row == gone.row && run.column <= gone.column &&
               run.column + utf8Columns(run.text) >= gone.column + utf8Columns(gone.text) && !drawn(before, run);
      });
    };
    for (const auto& run : before)
      if (!drawn(after, run) && !covered(run)) screen_->clearCells(run.row, run.column, utf8Columns(run.text));
  } else {
    // Rows given up are first drawn blank (a closed menu), rows taken back are blank.
    screen_->keepRows(std::max(rowsInUse, screen_->rows()));
    screen_->clear();
    const int firstItem = drawn_.empty() ? screen_->columns() : itemLeft(drawn_.size() - 1);
    if (1 + utf8Columns(appName) + 1 <= firstItem) screen_->drawText(0, 1, appName, platform::Color::Label, true);
    if (1 + utf8Columns(hint) + 2 <= firstItem) screen_->drawHint(1, 1, hint);
  }
  for (const auto& run : after)
    if (!barOnly || !drawn(before, run)) screen_->drawText(run.row, run.column, run.text, run.color, run.bold);
  if (!barOnly) {
    screen_->drawRule(StatusItemPicture::rows);
    if (open_) screen_->drawMenu(*open_->menu, menuFrame(), open_->selection);
  }
  screen_->present();
  screen_->keepRows(rowsInUse);
}

int TerminalStatusBar::itemLeft(std::size_t index) const {
  int total = -1;
  for (const auto& picture : drawn_) total += picture.width() + 1;
  // One column to spare at the right end, where there is room for it.
  int right = total < screen_->columns() ? screen_->columns() - 1 : screen_->columns();
  for (std::size_t i = 0; i < index; ++i) right -= drawn_[i].width() + 1;
  return right - drawn_[index].width();
}

MenuFrame TerminalStatusBar::menuFrame() const {
  return MenuFrame::place(*open_->menu, itemLeft(open_->item), StatusItemPicture::rows, screen_->columns());
}

void TerminalStatusBar::handleKey(InputEvent::Kind key) {
  using Kind = InputEvent::Kind;
  if (!open_) {
    if (key == Kind::Confirm && !drawn_.empty()) openMenu(0);
    return;
  }
  if (key == Kind::Escape) {
    closeMenu();
  } else if (key == Kind::Up || key == Kind::Down) {
    key == Kind::Up ? open_->selection.moveUp() : open_->selection.moveDown();
    setNeedsLayout();
  } else if (key == Kind::Confirm && open_->selection.index()) {
    pick(*open_->selection.index());
  }
}

void TerminalStatusBar::handleClick(int row, int column) {
  if (open_) {
    const MenuFrame frame = menuFrame();
    if (auto index = frame.itemAt(row, column)) {
      if (MenuSelection::canPick(*open_->menu->items()[*index])) pick(*index);
      return;
    }
    // A click on the border keeps the menu; any other click closes it.
    if (!frame.contains(row, column)) closeMenu();
    return;
  }
  const int barRows = std::min(StatusItemPicture::rows, screen_->terminalRows());
  if (row < 0 || row >= barRows || drawn_.empty()) return;
  // The whole bar is a button, as the hint says: an item opens its own menu,
  // the hint, the title and the space between open the first item's, as Enter does.
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    const int left = itemLeft(i);
    if (column >= left && column < left + drawn_[i].width()) {
      openMenu(i);
      return;
    }
  }
  openMenu(0);
}

void TerminalStatusBar::openMenu(std::size_t item) {
  std::shared_ptr<platform::Menu> menu = items_[item]->menu();
  if (!menu || menu->items().empty()) return;
  open_.emplace(OpenMenu{item, menu, MenuSelection(*menu)});
  menu->setItemChangeHandler([this](const platform::MenuItem&) { setNeedsLayout(); });
  setNeedsLayout();
}

void TerminalStatusBar::closeMenu() {
  if (!open_) return;
  open_->menu->setItemChangeHandler({});
  open_.reset();
  setNeedsLayout();
}

void TerminalStatusBar::pick(std::size_t index) {
  // Close first: the action may end the program or change the menu.
  std::shared_ptr<platform::MenuItem> item = open_->menu->items()[index];
  closeMenu();
  item->perform();
}

const std::vector<std::string>& TerminalStatusBar::iconText(const platform::Image& image) {
  if (icon_ != image) {
    iconLines_ = loadIconText(image, screen_->unicode());
    icon_ = image;
  }
  return iconLines_;
}

}  // namespace velmora::terminal
