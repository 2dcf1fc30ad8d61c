// Shows a status item with two widgets and a small menu in the terminal bar,
// so tests can drive the bar under tmux without the rest of Velmora.
// Usage: terminal_bar_driver PICK_LOG ICON_FOLDER
// Every picked item's title is appended to PICK_LOG. Each SIGUSR1 gives the
// first widget its next figure: 100%, 5%, 11% and round again, in green and bold.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/linux/SdHandles.h"
#include "platform/terminal/TerminalStatusBar.h"

using namespace velmora::platform;
using velmora::terminal::TerminalStatusBar;

namespace {

std::shared_ptr<View> widget(const std::string& title, const std::string& value) {
  auto view = std::make_shared<View>(Rect{{0, 0}, {28, 22}});
  auto titleLabel = std::make_shared<TextField>(Rect{{0, 0}, {28, 11}});
  titleLabel->setStringValue(title);
  auto valueLabel = std::make_shared<TextField>(Rect{{0, 11}, {28, 11}});
  valueLabel->setStringValue(value);
  view->addSubview(titleLabel);
  view->addSubview(valueLabel);
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string log = argv[1];
  const std::string iconFolder = argv[2];
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  sd_event* event = nullptr;
  if (sd_event_default(&event) < 0) return 2;
  const velmora::linux_platform::EventLoopRef eventRef(event);
  sd_event_add_signal(event, nullptr, SIGTERM, nullptr, nullptr);
  sd_event_add_signal(event, nullptr, SIGINT, nullptr, nullptr);
  int status = 0;
  {
    auto bar = TerminalStatusBar::create(event, [event] { sd_event_exit(event, 1); });
    if (!bar) {
      std::fputs("terminal_bar_driver: no terminal\n", stderr);
      return 2;
    }
    auto item = bar->statusItemWithLength(56);
    auto stack = std::make_shared<StackView>(Rect{{0, 0}, {56, 22}});
    auto first = widget("One", "11%");
    auto second = widget("Two", "22%");
    stack->addSubview(first);
    stack->addSubview(second);
    const auto figure = std::static_pointer_cast<TextField>(first->subviews().back());
    // Drawn in a colour and bold, as Velmora's figures are.
    figure->setTextColor(Color::SystemGreen);
    figure->setBold(true);
    sd_event_add_signal(
        event, nullptr, SIGUSR1,
        [](sd_event_source*, const struct signalfd_siginfo*, void* label) {
          auto& field = *static_cast<TextField*>(label);
          const std::string& now = field.stringValue();
          field.setStringValue(now == "11%" ? "100%" : now == "100%" ? "5%" : "11%");
          return 0;
        },
        figure.get());
    item->button()->addSubview(stack);

    auto menu = std::make_shared<Menu>();
    auto logged = [log](MenuItem::Action then) {
      return [log, then](MenuItem& picked) {
        std::ofstream(log, std::ios::app) << picked.title() << "\n";
        if (then) then(picked);
      };
    };
    menu->addItem(std::make_shared<MenuItem>("Alpha", logged({})));
    auto beta = std::make_shared<MenuItem>(
        "Beta", logged([](MenuItem& self) {
          self.setState(self.state() == ControlState::On ? ControlState::Off : ControlState::On);
        }));
    beta->setState(ControlState::On);
    menu->addItem(beta);
    menu->addItem(MenuItem::separatorItem());
    auto gamma = std::make_shared<MenuItem>("Gamma", logged({}));
    gamma->setEnabled(false);
    menu->addItem(gamma);
    menu->addItem(std::make_shared<MenuItem>("Delta", logged([&](MenuItem&) {
                                               second->setHidden(true);
                                               item->setLength(28);
                                             })));
    menu->addItem(std::make_shared<MenuItem>("Icon", logged([&](MenuItem&) {
                                               stack->removeFromSuperview();
                                               item->setLength(squareStatusItemLength);
                                               item->button()->setImage(Image{"tray_icon", iconFolder});
                                             })));
    menu->addItem(std::make_shared<MenuItem>("Say", logged([](MenuItem&) {
                                               std::cout << "said on standard output" << std::endl;
                                               std::cerr << "said on standard error" << std::endl;
                                             })));
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(std::make_shared<MenuItem>("Quit", logged([&](MenuItem&) { sd_event_exit(event, 0); })));
    item->setMenu(menu);
    status = sd_event_loop(event);
  }
  return status < 0 ? 1 : 0;
}
