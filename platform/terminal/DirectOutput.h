#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/view/Color.h"

namespace velmora::terminal {

// A few changed cells sent straight to the terminal in one write, with the
// escape sequences of the terminal description curses loaded, each formatted
// once. Curses takes a few tens of thousands of instructions for what its
// screen comparison finds in an update; this takes a few hundred.
class DirectOutput {
 public:
  // The terminal colour numbers of green, orange and red, or nothing when the
  // bar draws without colours.
  using Palette = std::optional<std::array<short, 3>>;
  // Nothing when the terminal lacks cursor addressing or an attribute reset.
  static std::optional<DirectOutput> load(const Palette& palette);

  void moveTo(int row, int column);
  void setStyle(platform::Color color, bool bold);
  void add(std::string_view text) { pending_ += text; }
  // Sends what was added since the last call in one write, ending in the
  // terminal's plain attributes. False when the terminal takes it not all.
  bool send(int fd);
  void discard();

 private:
  DirectOutput() = default;

  const char* cursorAddress_ = nullptr;
  std::string plain_;
  std::string bold_;
  std::array<std::string, 3> colors_;
  std::unordered_map<int, std::string> motions_;
  std::string pending_;
  // The attributes the terminal draws with at the end of `pending_`; unknown
  // before it, when curses may have drawn in between.
  struct Style {
    platform::Color color;
    bool bold;
    bool operator==(const Style&) const = default;
  };
  std::optional<Style> style_;
};

}  // namespace velmora::terminal
