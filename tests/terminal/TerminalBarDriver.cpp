// Shows a status item with two widgets and a small menu in the terminal bar,
// so tests can drive the bar under tmux without the rest of Velmora.
// Usage: terminal_bar_driver PICK_LOG ICON_FOLDER
// Every picked item's title is appended to PICK_LOG. The figures are bold and
// take the colour scale's colours, as Velmora's do. Each SIGUSR1 gives the
// first widget its next figure: 100%, 5%, 11% and round again; each SIGUSR2
// gives the second 70%, then 22% again.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "display/ValueFormat.h"
#include "platform/linux/SdHandles.h"
#include "platform/terminal/TerminalStatusBar.h"

using namespace velmora::platform;
using velmora::terminal::TerminalStatusBar;

namespace {

// A figure label and the values it steps through, one a signal.
struct Figure {
  std::shared_ptr<TextField> label;
  std::vector<float> values;
  std::size_t shown = 0;

  void show() {
    label->setStringValue(velmora::percentText(values[shown]));
    label->setTextColor(velmora::usageColor(values[shown]));
  }
  static int next(sd_event_source*, const struct signalfd_siginfo*, void* self) {
    auto& figure = *static_cast<Figure*>(self);
    figure.shown = (figure.shown + 1) % figure.values.size();
    figure.show();
    return 0;
  }
};

std::shared_ptr<View> widget(const std::string& title, Figure& figure) {
  auto view = std::make_shared<View>(Rect{{0, 0}, {28, 22}});
  auto titleLabel = std::make_shared<TextField>(Rect{{0, 0}, {28, 11}});
  titleLabel->setStringValue(title);
  figure.label = std::make_shared<TextField>(Rect{{0, 11}, {28, 11}});
  figure.label->setBold(true);
  figure.show();
  view->addSubview(titleLabel);
  view->addSubview(figure.label);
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
  sigaddset(&ending, SIGUSR2);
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
    Figure firstFigure{nullptr, {0.11f, 1.0f, 0.05f}};
    Figure secondFigure{nullptr, {0.22f, 0.7f}};
    auto first = widget("One", firstFigure);
    auto second = widget("Two", secondFigure);
    stack->addSubview(first);
    stack->addSubview(second);
    sd_event_add_signal(event, nullptr, SIGUSR1, Figure::next, &firstFigure);
    sd_event_add_signal(event, nullptr, SIGUSR2, Figure::next, &secondFigure);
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
