#include "platform/terminal/TerminalInput.h"

#include <charconv>

namespace velmora::terminal {

namespace {

constexpr unsigned char esc = 0x1b;
// No terminal sends longer parameters; a longer run is noise, kept from growing.
constexpr std::size_t longestParameters = 32;
// A terminal sends an Esc key's sequence, or a paste, in one burst; a pause
// this long means what is pending will not be completed.
constexpr std::uint64_t escapeSettleUsec = 100'000;
constexpr std::uint64_t pasteSettleUsec = 1'000'000;

bool isParameter(unsigned char byte) { return byte >= 0x20 && byte <= 0x3f; }
bool isFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

// The numbers of "a;b;c", or none when anything else is in it.
std::vector<int> numbers(std::string_view text) {
  std::vector<int> result;
  while (true) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return {};
    result.push_back(value);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (text.empty()) return result;
    if (text.front() != ';') return {};
    text.remove_prefix(1);
  }
}

}  // namespace

std::vector<InputEvent> TerminalInput::feed(std::string_view bytes) {
  std::vector<InputEvent> events;
  for (char byte : bytes) take(static_cast<unsigned char>(byte), events);
  return events;
}

std::uint64_t TerminalInput::settleDelayUsec() const {
  if (pasting_) return pasteSettleUsec;
  return state_ == State::Escape ? escapeSettleUsec : 0;
}

std::vector<InputEvent> TerminalInput::settle() {
  std::vector<InputEvent> events;
  if (state_ == State::Escape) {
    state_ = State::Ground;
    emit({InputEvent::Kind::Escape}, events);  // inside a paste, part of the text
  }
  pasting_ = false;
  return events;
}

void TerminalInput::take(unsigned char byte, std::vector<InputEvent>& events) {
  switch (state_) {
    case State::Ground: ground(byte, events); return;
    case State::Escape:
      pending_.clear();
      if (byte == '[') {
        state_ = State::Csi;
      } else if (byte == 'O') {
        state_ = State::Ss3;
      } else if (byte == esc) {
        // The first one stood alone.
        emit({InputEvent::Kind::Escape}, events);
      } else {
        state_ = State::Ground;  // Alt and a key: nothing the bar uses
      }
      return;
    case State::X10:
      pending_.push_back(static_cast<char>(byte));
      if (pending_.size() == 3) {
        state_ = State::Ground;
        const auto code = static_cast<unsigned char>(pending_[0]);
        const auto column = static_cast<unsigned char>(pending_[1]);
        const auto row = static_cast<unsigned char>(pending_[2]);
        mouse(code - 32, row - 33, column - 33, false, events);
      }
      return;
    case State::Csi:
    case State::Ss3:
      if (state_ == State::Csi && pending_.empty() && byte == 'M') {
        state_ = State::X10;  // three raw bytes follow, any value
      } else if (isParameter(byte)) {
        if (pending_.size() < longestParameters) pending_.push_back(static_cast<char>(byte));
      } else if (isFinal(byte)) {
        const State was = state_;
        state_ = State::Ground;
        was == State::Csi ? finishCsi(byte, events) : finishSs3(byte, events);
        pending_.clear();
      } else {
        // Broken off: the sequence is dropped and the byte counts on its own.
        state_ = State::Ground;
        pending_.clear();
        ground(byte, events);
      }
      return;
  }
}

void TerminalInput::ground(unsigned char byte, std::vector<InputEvent>& events) {
  if (byte == esc) {
    state_ = State::Escape;
  } else if (byte == '\r' || byte == '\n' || byte == ' ') {
    emit({InputEvent::Kind::Confirm}, events);
  }
  // Any other byte, control or text, is nothing the bar uses.
}

void TerminalInput::finishCsi(unsigned char final, std::vector<InputEvent>& events) {
  const std::string_view parameters = pending_;
  if (final == '~' && (parameters == "200" || parameters == "201")) {
    pasting_ = parameters == "200";
    return;
  }
  if ((final == 'M' || final == 'm') && parameters.starts_with('<')) {
    // SGR: button;column;row, M for a press or motion, m for a release.
    const auto values = numbers(parameters.substr(1));
    if (values.size() == 3) mouse(values[0], values[2] - 1, values[1] - 1, final == 'm', events);
    return;
  }
  if (final == 'M') {
    // urxvt: the X10 button code, then column and row, all in decimal.
    const auto values = numbers(parameters);
    if (values.size() == 3) mouse(values[0] - 32, values[2] - 1, values[1] - 1, false, events);
    return;
  }
  // Arrows, also with modifiers ("1;2A"); never a private form ("?...").
  if ((final == 'A' || final == 'B') && (parameters.empty() || !numbers(parameters).empty()))
    emit({final == 'A' ? InputEvent::Kind::Up : InputEvent::Kind::Down}, events);
}

void TerminalInput::finishSs3(unsigned char final, std::vector<InputEvent>& events) {
  if (final == 'A') emit({InputEvent::Kind::Up}, events);
  if (final == 'B') emit({InputEvent::Kind::Down}, events);
  if (final == 'M') emit({InputEvent::Kind::Confirm}, events);  // keypad Enter
}

void TerminalInput::mouse(int code, int row, int column, bool release, std::vector<InputEvent>& events) {
  // Low two bits: the button (3: released, in the X10 form); 32: motion;
  // 64 and 128: wheel and further buttons; 4, 8, 16: Shift, Meta, Ctrl.
  constexpr int modifiers = 4 | 8 | 16;
  const bool leftPress = code >= 0 && (code & ~modifiers) == 0;
  if (release || !leftPress || row < 0 || column < 0) return;
  emit({InputEvent::Kind::Press, row, column}, events);
}

void TerminalInput::emit(InputEvent event, std::vector<InputEvent>& events) const {
  // What is pasted is text for a program that reads text; the bar takes none of it.
  if (!pasting_) events.push_back(event);
}

}  // namespace velmora::terminal
