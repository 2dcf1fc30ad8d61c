#include "tests/terminal/TerminalScreen.h"

#include <algorithm>

namespace velmora::testing {

TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(rows, std::vector<std::string>(columns, " ")) {}

void TerminalScreen::feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Escape:
        parameters_.clear();
        state_ = c == '[' ? State::Csi : c == '(' || c == ')' ? State::Charset : State::Ground;
        continue;
      case State::Charset: state_ = State::Ground; continue;
      case State::Csi:
        if (byte >= 0x40 && byte <= 0x7e) {
          control(c);
          state_ = State::Ground;
        } else {
          parameters_ += c;
        }
        continue;
      case State::Ground: break;
    }
    if (byte >= 0x80) {
      // A lead byte starts a character, continuation bytes go on with it.
      if ((byte & 0xc0) != 0x80) character_.clear();
      character_ += c;
      const auto lead = static_cast<unsigned char>(character_[0]);
      const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
      if (character_.size() == length) put(character_);
    } else if (c == '\x1b') {
      state_ = State::Escape;
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      row_ = std::min(row_ + 1, rows_ - 1);
    } else if (c == '\b') {
      column_ = std::max(column_ - 1, 0);
    } else if (byte >= 0x20 && byte < 0x7f) {
      put(std::string(1, c));
    }
  }
}

std::string TerminalScreen::row(int index) const {
  std::string text;
  for (const auto& cell : cells_.at(static_cast<std::size_t>(index))) text += cell;
  return text;
}

void TerminalScreen::put(const std::string& cell) {
  cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = cell;
  last_ = cell;
  column_ = std::min(column_ + 1, columns_ - 1);
}

int TerminalScreen::parameter(std::size_t index, int omitted) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = parameters_.find(';', start);
    if (start == std::string::npos) return omitted;
    ++start;
  }
  const std::string field = parameters_.substr(start, parameters_.find(';', start) - start);
  return field.empty() || field.find_first_not_of("0123456789") != std::string::npos ? omitted : std::stoi(field);
}

void TerminalScreen::erase(int row, int from, int to) {
  for (int column = std::max(from, 0); column < std::min(to, columns_); ++column)
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].assign(1, ' ');
}

void TerminalScreen::control(char final) {
  const int n = parameter(0, 1);
  switch (final) {
    case 'H':
    case 'f':
      row_ = parameter(0, 1) - 1;
      column_ = parameter(1, 1) - 1;
      break;
    case 'G': column_ = n - 1; break;
    case 'd': row_ = n - 1; break;
    case 'A': row_ -= n; break;
    case 'B': row_ += n; break;
    case 'C': column_ += n; break;
    case 'D': column_ -= n; break;
    case 'X': erase(row_, column_, column_ + n); break;
    case 'b':
      for (int i = 0; i < n; ++i) put(last_);
      break;
    case 'K': {
      const int mode = parameter(0, 0);
      erase(row_, mode == 0 ? column_ : 0, mode == 1 ? column_ + 1 : columns_);
      break;
    }
    case 'J': {
      const int mode = parameter(0, 0);
      for (int row = 0; row < rows_; ++row)
        if (mode == 2 || (mode == 0 && row > row_) || (mode == 1 && row < row_)) erase(row, 0, columns_);
      if (mode == 0) erase(row_, column_, columns_);
      if (mode == 1) erase(row_, 0, column_ + 1);
      break;
    }
    default: break;  // attributes, modes, queries
  }
  row_ = std::clamp(row_, 0, rows_ - 1);
  column_ = std::clamp(column_, 0, columns_ - 1);
}

}  // namespace velmora::testing
