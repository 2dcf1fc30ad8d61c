#pragma once

#include <systemd/sd-event.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/StatusBar.h"
#include "platform/terminal/CursesScreen.h"
#include "platform/terminal/MenuFrame.h"
#include "platform/terminal/MenuSelection.h"
#include "platform/terminal/OutputCapture.h"
#include "platform/terminal/StatusItemPicture.h"

namespace velmora::linux_platform {

// A status bar drawn at the top of the terminal the program runs in. Items sit
// at its right end, newest to the left. A click on an item, Enter or Space
// opens the item's menu below it; arrows move, Enter, Space or a click picks,
// Esc or a click elsewhere closes. It redraws once per loop iteration in which
// something it shows changed, and gives the terminal back when destroyed.
class TerminalStatusBar : public platform::StatusBar {
 public:
  // Nothing when standard output is no terminal curses can drive.
  static std::unique_ptr<TerminalStatusBar> create(sd_event* event);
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

  TerminalStatusBar(std::unique_ptr<OutputCapture> capture, std::unique_ptr<CursesScreen> screen);
  bool attach(sd_event* event);
  static int onInput(sd_event_source* source, int fd, std::uint32_t events, void* self);
  static int onResize(sd_event_source* source, const struct signalfd_siginfo* info, void* self);
  static int onRedraw(sd_event_source* source, void* self);

  void setNeedsRedraw();
  void setNeedsLayout();
  void redraw();
  std::vector<StatusItemPicture> pictures();
  int itemLeft(std::size_t index) const;
  MenuFrame menuFrame() const;
  void handleKey(int key);
  void handleClick(int row, int column);
  void openMenu(std::size_t item);
  void closeMenu();
  void pick(std::size_t index);
  const std::vector<std::string>& iconText(const platform::Image& image);

  // Declared first so it ends last, once the screen has given the terminal back.
  std::unique_ptr<OutputCapture> capture_;
  std::unique_ptr<CursesScreen> screen_;
  std::vector<std::shared_ptr<platform::StatusItem>> items_;
  std::vector<StatusItemPicture> drawn_;
  bool layoutChanged_ = true;
  std::optional<OpenMenu> open_;
  std::optional<platform::Image> icon_;
  std::vector<std::string> iconLines_;
  sd_event_source* input_ = nullptr;
  sd_event_source* resize_ = nullptr;
  sd_event_source* redraw_ = nullptr;
};

}  // namespace velmora::linux_platform
