#include "platform/terminal/DirectOutput.h"

#include <curses.h>
#include <term.h>

#include "platform/linux/files/WriteAll.h"

namespace velmora::terminal {

namespace {

// A capability of the terminal description, or nothing where it has none.
const char* capability(const char* name) {
  char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Where tputs puts the characters of the string it expands.
std::string* expansion = nullptr;

int appendToExpansion(int c) {
  expansion->push_back(static_cast<char>(c));
  return c;
}

// `sequence` as the terminal takes it: descriptions may ask for padding
// ("$<5>" after a motion), which tputs turns into delay characters or nothing,
// never into text on the screen.
std::string expanded(const char* sequence) {
  std::string text;
  expansion = &text;
  tputs(sequence, 1, appendToExpansion);
  expansion = nullptr;
  return text;
}

// Bar rows by columns: a handful of positions are ever used.
constexpr std::size_t mostMotions = 64;

}  // namespace

std::optional<DirectOutput> DirectOutput::load(const Palette& palette) {
  DirectOutput output;
  output.cursorAddress_ = capability("cup");
  const char* reset = capability("sgr0");
  if (!output.cursorAddress_ || !reset) return std::nullopt;
  output.plain_ = expanded(reset);
  if (const char* bold = capability("bold")) output.bold_ = expanded(bold);
  if (palette) {
    // The colour pairs use the terminal's default background.
    if (const char* original = capability("op")) output.plain_ += expanded(original);
    const char* foreground = capability("setaf");
    if (!foreground) foreground = capability("setf");
    if (!foreground) return std::nullopt;
    for (std::size_t i = 0; i < output.colors_.size(); ++i)
      output.colors_[i] = expanded(tiparm(foreground, static_cast<int>((*palette)[i])));
  }
  return output;
}

void DirectOutput::moveTo(int row, int column) {
  const int key = row * 0x10000 + column;
  auto found = motions_.find(key);
  if (found == motions_.end()) {
    if (motions_.size() >= mostMotions) motions_.clear();
    found = motions_.emplace(key, expanded(tiparm(cursorAddress_, row, column))).first;
  }
  pending_ += found->second;
}

void DirectOutput::setStyle(platform::Color color, bool bold) {
  if (style_ == Style{color, bold}) return;
  style_ = {color, bold};
  pending_ += plain_;
  if (bold) pending_ += bold_;
  switch (color) {
    case platform::Color::SystemGreen: pending_ += colors_[0]; break;
    case platform::Color::SystemOrange: pending_ += colors_[1]; break;
    case platform::Color::SystemRed: pending_ += colors_[2]; break;
    case platform::Color::Label: break;
  }
}

bool DirectOutput::send(int fd) {
  setStyle(platform::Color::Label, false);
  const bool sent = linux_platform::writeAll(fd, pending_) == 0;
  discard();
  return sent;
}

void DirectOutput::discard() {
  pending_.clear();
  style_.reset();
}

}  // namespace velmora::terminal
