#pragma once

#include <systemd/sd-event.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/SdHandles.h"
#include "platform/terminal/CursesScreen.h"
#include "platform/terminal/MenuFrame.h"
#include "platform/terminal/MenuSelection.h"
#include "platform/terminal/OutputCapture.h"
#include "platform/terminal/StatusItemPicture.h"
#include "platform/terminal/TerminalInput.h"
#include "platform/view/StatusBar.h"

namespace velmora::terminal {

// A status bar drawn at the top of the terminal the program runs in. Items sit
// at its right end, newest to the left. A click on an item opens its menu
// below it; a click anywhere else on the bar's rows, Enter or Space opens the
// first item's; arrows move, Enter, Space or a click picks, Esc or a click
// elsewhere closes. It redraws once per loop iteration in which something it
// shows changed, and gives the terminal back when destroyed.
//
// Where the terminal is too narrow, the hint goes first, then the title, then
// whole widgets from the right end of each item; a terminal one row high shows
// the figures without their titles. A menu that does not fit is cut at the
// terminal's edges and still works with the keys.
class TerminalStatusBar : public platform::StatusBar {
 public:
  // The stream the bar reads keys and clicks from.
  using File = std::unique_ptr<std::FILE, linux_platform::Released<std::fclose>>;

  // Nothing when standard output is no terminal curses can drive. `closed`
  // runs, once, when the terminal has gone away (its reads fail or end); the
  // bar has said so on standard error by then.
  static std::unique_ptr<TerminalStatusBar> create(sd_event* event, std::function<void()> closed);
  ~TerminalStatusBar() override;
  TerminalStatusBar(const TerminalStatusBar&) = delete;
  TerminalStatusBar& operator=(const TerminalStatusBar&) = delete;

  std::shared_ptr<platform::StatusItem> statusItemWithLength(double length) override;

 private:
  struct OpenMenu {
    std::size_t item;
    std::shared_ptr<platform::Menu> menu;
    MenuSelection selection;
  };
  TerminalStatusBar(File input, std::unique_ptr<OutputCapture> capture, std::unique_ptr<CursesScreen> screen,
                    std::function<void()> closed);
  bool attach(sd_event* event);
  static int onInput(sd_event_source* source, int fd, std::uint32_t events, void* self) noexcept;
  static int onSettle(sd_event_source* source, std::uint64_t usec, void* self) noexcept;
  static int onResize(sd_event_source* source, const struct signalfd_siginfo* info, void* self) noexcept;
  static int onRedraw(sd_event_source* source, void* self) noexcept;

  void readInput();
  void terminalClosed(int error);
  void handle(const std::vector<InputEvent>& events);
  void setNeedsRedraw();
  void setNeedsLayout();
  // Whether an item's content changed since it was drawn; the figures'
  // records alone, which the bar does not draw, do not count.
  bool contentChanged() const;
  void redraw();
  std::vector<StatusItemPicture> pictures();
  std::vector<TextRun> placedRuns() const;
  int itemLeft(std::size_t index) const;
  MenuFrame menuFrame() const;
  void handleKey(InputEvent::Kind key);
  void handleClick(int row, int column);
  void openMenu(std::size_t item);
  void closeMenu();
  void pick(std::size_t index);
  const std::vector<std::string>& iconText(const platform::Image& image);

  // Declared first so they end last, once the screen has given the terminal back.
  File input_;
  std::unique_ptr<OutputCapture> capture_;
  std::unique_ptr<CursesScreen> screen_;
  std::function<void()> closed_;
  TerminalInput decoder_;
  std::vector<std::shared_ptr<platform::StatusItem>> items_;
  std::vector<StatusItemPicture> drawn_;
  // The items' content revisions drawn_ was made from, in the order of items_.
  std::vector<std::uint64_t> drawnRevisions_;
  // The runs of drawn_ where they are on the screen.
  std::vector<TextRun> placed_;
  bool layoutChanged_ = true;
  std::optional<OpenMenu> open_;
  std::optional<platform::Image> icon_;
  std::vector<std::string> iconLines_;
  linux_platform::EventSource inputSource_;
  linux_platform::EventSource settleSource_;
  linux_platform::EventSource resizeSource_;
  linux_platform::EventSource redrawSource_;
};

}  // namespace velmora::terminal
