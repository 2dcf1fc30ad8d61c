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

// Up to this size a fraction's count of hundredths is worked out directly. The
// figures are formatted every second, and formatting the two-place text only to
// read it back costs far more than the count: below this size the count read
// back is always the value's own hundredths, rounded to the nearest with ties to
// even, as the two-place text rounds them. Reading the text back and scaling it
// again in single precision moves it by less than 2^-23 of the count, far from
// half a hundredth.
constexpr float directSize = 1024.0f;

// The value's hundredths rounded to the nearest, ties to even, for |value| up to
// `directSize`. A float times 100 is exact in double: 24 bits times 7 fit 53.
long long nearestHundredths(float value) {
  const double hundredths = static_cast<double>(value) * 100.0;
  const double size = std::fabs(hundredths);
  auto whole = static_cast<long long>(size);
  const double rest = size - static_cast<double>(whole);
  if (rest > 0.5 || (rest == 0.5 && whole % 2 != 0)) ++whole;
  return hundredths < 0 ? -whole : whole;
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
  if (std::fabs(value) <= directSize) return std::to_string(nearestHundredths(value)) + "%";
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
