#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::terminal {

// What the bar acts on among everything a terminal sends.
struct InputEvent {
  enum class Kind { Confirm, Up, Down, Escape, Press };
  Kind kind;
  // The cell of a left-button press, 0-based; 0 for keys.
  int row = 0;
  int column = 0;
  bool operator==(const InputEvent&) const = default;
};

// Takes terminal input apart as it arrives, a read at a time, without ever
// waiting for more. Keys: Enter and Space (Confirm), the Up and Down arrows in
// either cursor mode, keypad Enter, Esc. Mouse: a left-button press in the
// X10, urxvt and SGR report forms. Everything else a terminal sends (releases,
// motion, wheel, other buttons, focus reports, a bracketed paste and what it
// holds, other CSI and SS3 sequences, Alt-keys, text) is taken without effect.
// A sequence split across reads is completed by a later read; one broken off
// by Esc or a control character is dropped. A paste whose end marker never
// comes is over once the terminal has been quiet for a second, so the bar
// never stays deaf to keys.
class TerminalInput {
 public:
  std::vector<InputEvent> feed(std::string_view bytes);
  // How long the terminal may stay quiet before settle() is due: after an Esc
  // that may still begin a sequence, or inside a paste; 0 when nothing waits.
  std::uint64_t settleDelayUsec() const;
  // Nothing followed in time: a pending Esc was the Esc key, and a paste that
  // never ended is over.
  std::vector<InputEvent> settle();

 private:
  enum class State { Ground, Escape, Csi, Ss3, X10 };

  void take(unsigned char byte, std::vector<InputEvent>& events);
  void ground(unsigned char byte, std::vector<InputEvent>& events);
  void finishCsi(unsigned char final, std::vector<InputEvent>& events);
  void finishSs3(unsigned char final, std::vector<InputEvent>& events);
  void mouse(int code, int row, int column, bool release, std::vector<InputEvent>& events);
  void emit(InputEvent event, std::vector<InputEvent>& events) const;

  State state_ = State::Ground;
  // Parameter and intermediate bytes of the sequence being read, or the X10 report's bytes.
  std::string pending_;
  bool pasting_ = false;
};

}  // namespace velmora::terminal
