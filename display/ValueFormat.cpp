#include "display/ValueFormat.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace velmora {

namespace {

constexpr int defaultPlaces = 6;
// The widest fixed text of a float widened to double: sign, 39 integer digits
// and the point; the decimals come on top.
constexpr int widestIntegerPart = 41;
constexpr int percentPlaces = 2;

// Parses `text` as the C library does in the C locale, but only when the text
// is entirely a number: no character above 127, no white space, nothing left over.
std::optional<float> parseWholeText(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 127 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') {
      return std::nullopt;
    }
  }
  float parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return parsed;
}

// Only a finite product in [-2^63, 2^63) converts to a 64-bit integer; anything
// else would make the conversion undefined.
bool fitsInt64(float product) {
  constexpr float limit = 0x1p63f;
  return product >= -limit && product < limit;
}

}  // namespace

std::string roundedText(float value, int places) {
  if (places < 0) places = defaultPlaces;
  std::string text(static_cast<std::size_t>(widestIntegerPart) + static_cast<std::size_t>(places), '\0');
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), static_cast<double>(value),
                                          std::chars_format::fixed, places);
  // The buffer holds the widest possible text, so this cannot fail.
  if (error != std::errc()) return {};
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

std::string percentText(float value) {
  const std::optional<float> parsed = parseWholeText(roundedText(value, percentPlaces));
  if (!parsed) return "--";
  const float product = *parsed * 100.0f;
  if (!fitsInt64(product)) return "--";
  const long long hundredths = std::llround(product);
  return std::to_string(hundredths) + "%";
}

platform::Color usageColor(float value) {
  if (0.6f <= value && value <= 0.8f) return platform::Color::SystemOrange;
  if (0.8f <= value && value <= 1.0f) return platform::Color::SystemRed;
  return platform::Color::SystemGreen;
}

}  // namespace velmora
