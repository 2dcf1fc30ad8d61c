#include "platform/terminal/TerminalStatusBar.h"

#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/terminal/IconText.h"
#include "platform/terminal/Utf8Text.h"

namespace velmora::linux_platform {

namespace {

constexpr int escapeKey = 27;
constexpr std::string_view appName = "Velmora";
constexpr std::string_view hint = "click or Enter: menu";

bool isConfirmKey(int key) { return key == '\r' || key == '\n' || key == KEY_ENTER || key == ' '; }

bool sameWidths(const std::vector<StatusItemPicture>& a, const std::vector<StatusItemPicture>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.width() == y.width(); });
}

}  // namespace

std::unique_ptr<TerminalStatusBar> TerminalStatusBar::create(sd_event* event) {
  if (!isatty(STDOUT_FILENO)) return nullptr;
  // Size changes reach the loop as events; curses' own handler never runs.
  sigset_t winch, previous;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  if (pthread_sigmask(SIG_BLOCK, &winch, &previous) != 0) return nullptr;
  auto capture = OutputCapture::start(event);
  auto screen = CursesScreen::open(capture ? capture->terminal() : stdout, stdin);
  if (!screen) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return nullptr;
  }
  std::unique_ptr<TerminalStatusBar> bar(new TerminalStatusBar(std::move(capture), std::move(screen)));
  if (!bar->attach(event)) return nullptr;
  return bar;
}

TerminalStatusBar::TerminalStatusBar(std::unique_ptr<OutputCapture> capture, std::unique_ptr<CursesScreen> screen)
    : capture_(std::move(capture)), screen_(std::move(screen)) {}

bool TerminalStatusBar::attach(sd_event* event) {
  if (sd_event_add_defer(event, &redraw_, onRedraw, this) < 0) return false;
  // Redraw after every other event of the same wakeup, so timers due together
  // give one redraw.
  sd_event_source_set_priority(redraw_, SD_EVENT_PRIORITY_IDLE);
  sd_event_source_set_enabled(redraw_, SD_EVENT_ONESHOT);
  // Without these the bar still shows, it only keeps its size or takes no input.
  if (sd_event_add_signal(event, &resize_, SIGWINCH, onResize, this) < 0) resize_ = nullptr;
  if (isatty(STDIN_FILENO) && sd_event_add_io(event, &input_, STDIN_FILENO, EPOLLIN, onInput, this) < 0)
    input_ = nullptr;
  return true;
}

TerminalStatusBar::~TerminalStatusBar() {
  for (auto& item : items_) item->setChangeHandler({});
  if (open_) open_->menu->setItemChangeHandler({});
  sd_event_source_disable_unref(input_);
  sd_event_source_disable_unref(resize_);
  sd_event_source_disable_unref(redraw_);
}

std::shared_ptr<platform::StatusItem> TerminalStatusBar::statusItemWithLength(double length) {
  auto item = std::make_shared<platform::StatusItem>(length);
  item->setChangeHandler([this] { setNeedsRedraw(); });
  items_.push_back(item);
  setNeedsLayout();
  return item;
}

int TerminalStatusBar::onInput(sd_event_source* source, int, std::uint32_t events, void* self) {
  auto& bar = *static_cast<TerminalStatusBar*>(self);
  if (events & (EPOLLHUP | EPOLLERR)) {
    // The terminal went away; nothing more will come from it.
    sd_event_source_set_enabled(source, SD_EVENT_OFF);
    return 0;
  }
  for (int key = bar.screen_->nextKey(); key != ERR; key = bar.screen_->nextKey()) bar.handleKey(key);
  return 0;
}

int TerminalStatusBar::onResize(sd_event_source*, const struct signalfd_siginfo*, void* self) {
  auto& bar = *static_cast<TerminalStatusBar*>(self);
  bar.screen_->followTerminalSize();
  bar.setNeedsLayout();
  return 0;
}

int TerminalStatusBar::onRedraw(sd_event_source*, void* self) {
  static_cast<TerminalStatusBar*>(self)->redraw();
  return 0;
}

void TerminalStatusBar::setNeedsRedraw() {
  if (redraw_) sd_event_source_set_enabled(redraw_, SD_EVENT_ONESHOT);
}

void TerminalStatusBar::setNeedsLayout() {
  layoutChanged_ = true;
  setNeedsRedraw();
}

std::vector<StatusItemPicture> TerminalStatusBar::pictures() {
  std::vector<StatusItemPicture> result;
  result.reserve(items_.size());
  static const std::vector<std::string> noIcon;
  for (auto& item : items_) {
    platform::StatusBarButton* button = item->button();
    const auto& icon = button && button->image() ? iconText(*button->image()) : noIcon;
    result.push_back(StatusItemPicture::of(*item, icon));
  }
  return result;
}

void TerminalStatusBar::redraw() {
  auto now = pictures();
  // A change that leaves every item looking the same sends nothing.
  if (!layoutChanged_ && now == drawn_) return;
  // Items that keep their widths keep everything below them in place (the rule,
  // an open menu), so only their rows are drawn again.
  const bool barOnly = !layoutChanged_ && sameWidths(now, drawn_);
  layoutChanged_ = false;
  drawn_ = std::move(now);

  // Below the bar and its rule only an open menu is drawn. A menu keeps the
  // whole terminal, so a click anywhere reaches it.
  const int rowsInUse = open_ ? screen_->terminalRows() : StatusItemPicture::rows + 1;
  if (barOnly) {
    screen_->clearRows(0, StatusItemPicture::rows);
  } else {
    // Rows given up are first drawn blank (a closed menu), rows taken back are blank.
    screen_->keepRows(std::max(rowsInUse, screen_->rows()));
    screen_->clear();
  }
  screen_->drawText(0, 1, appName, platform::Color::Label, true);
  const int firstItem = drawn_.empty() ? screen_->columns() : itemLeft(drawn_.size() - 1);
  if (1 + utf8Columns(hint) + 2 <= firstItem) screen_->drawHint(1, 1, hint);
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    const int left = itemLeft(i);
    for (const auto& run : drawn_[i].runs())
      screen_->drawText(run.row, left + run.column, run.text, run.color, run.bold);
  }
  if (!barOnly) {
    screen_->drawRule(StatusItemPicture::rows);
    if (open_) screen_->drawMenu(*open_->menu, menuFrame(), open_->selection);
  }
  screen_->present();
  screen_->keepRows(rowsInUse);
}

int TerminalStatusBar::itemLeft(std::size_t index) const {
  int right = screen_->columns() - 1;
  for (std::size_t i = 0; i < index; ++i) right -= drawn_[i].width() + 1;
  return right - drawn_[index].width();
}

MenuFrame TerminalStatusBar::menuFrame() const {
  return MenuFrame::place(*open_->menu, itemLeft(open_->item), StatusItemPicture::rows, screen_->columns());
}

void TerminalStatusBar::handleKey(int key) {
  if (key == KEY_MOUSE) {
    int row = 0, column = 0;
    if (screen_->lastPress(row, column)) handleClick(row, column);
    return;
  }
  if (key == KEY_RESIZE) {
    setNeedsLayout();
    return;
  }
  if (!open_) {
    if (isConfirmKey(key) && !drawn_.empty()) openMenu(0);
    return;
  }
  if (key == escapeKey) {
    closeMenu();
  } else if (key == KEY_UP || key == KEY_DOWN) {
    key == KEY_UP ? open_->selection.moveUp() : open_->selection.moveDown();
    setNeedsLayout();
  } else if (isConfirmKey(key) && open_->selection.index()) {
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
  if (row < 0 || row >= StatusItemPicture::rows) return;
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    const int left = itemLeft(i);
    if (column >= left && column < left + drawn_[i].width()) {
      openMenu(i);
      return;
    }
  }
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

}  // namespace velmora::linux_platform
