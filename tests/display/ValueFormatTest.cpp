#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "display/ValueFormat.h"

using velmora::percentText;
using velmora::roundedText;
using velmora::usageColor;
using velmora::platform::Color;
using velmora::platform::colorName;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

float below(float x) { return std::nextafter(x, -infinity); }
float above(float x) { return std::nextafter(x, infinity); }

TEST(PercentText, WorkedValues) {
  struct Case {
    float fraction;
    const char* twoPlaces;
    const char* percent;
  };
  const Case cases[] = {
      {0.0f, "0.00", "0%"},
      {0.5349f, "0.53", "53%"},
      // 0.53f * 100.0f is 52.999996: rounding, not truncating, gives 53.
      {0.53f, "0.53", "53%"},
      {0.535f, "0.54", "54%"},
      {0.59f, "0.59", "59%"},
      // An exact tie in the third decimal goes to the even digit.
      {0.125f, "0.12", "12%"},
      {0.375f, "0.38", "38%"},
      {0.994f, "0.99", "99%"},
      {0.995f, "1.00", "100%"},
      {1.0f, "1.00", "100%"},
      {1.2f, "1.20", "120%"},
      {-0.001f, "-0.00", "0%"},
      {-0.25f, "-0.25", "-25%"},
      {0.5999f, "0.60", "60%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.twoPlaces);
    EXPECT_EQ(roundedText(c.fraction, 2), c.twoPlaces);
    EXPECT_EQ(percentText(c.fraction), c.percent);
  }
}

// The label's steps done with the C library: the two-place text, read back as a
// float, times 100 in single precision, rounded to a whole count.
std::string percentByTheSteps(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return std::to_string(std::llround(std::strtof(text, nullptr) * 100.0f)) + "%";
}

TEST(PercentText, CountsAsTheTwoPlaceTextReadBackDoes) {
  std::vector<float> values;
  // Every tie between two counts up to ten times the whole, where rounding is
  // decided, with the floats on either side of it...
  for (int count = -102450; count <= 102450; ++count) {
    float tie = (static_cast<float>(count) + 0.5f) / 100.0f;
    for (int step = 0; step < 2; ++step) tie = below(tie);
    for (int step = 0; step < 5; ++step, tie = above(tie)) values.push_back(tie);
  }
  // ...spread bit patterns of ordinary fractions, and sizes around the point
  // where the count stops being worked out directly.
  for (std::uint32_t bits = 0x3c000000; bits <= 0x3f800000; bits += 9973) values.push_back(std::bit_cast<float>(bits));
  for (float size : {1023.995f, 1024.0f, 1024.005f, 1024.125f, 5000.125f, 65536.37f, 1e7f}) {
    values.insert(values.end(), {below(size), size, above(size), -size});
  }
  for (const float value : values) {
    SCOPED_TRACE(value);
    ASSERT_EQ(percentText(value), percentByTheSteps(value));
  }
}

TEST(PercentText, FractionsThatCannotBeCountedGiveDashes) {
  struct Case {
    float fraction;
    const char* percent;
  };
  const Case cases[] = {
      {nan, "--"},
      {-nan, "--"},
      {infinity, "--"},
      {-infinity, "--"},
      {1e17f, "--"},
      {-1e17f, "--"},
      {std::numeric_limits<float>::max(), "--"},
      // The product lands exactly on 2^63, the first count that does not fit...
      {0x1.47ae14p+56f, "--"},
      // ...while the float below it, and -2^63 itself, still count.
      {0x1.47ae12p+56f, "9223370937343148032%"},
      {-0x1.47ae14p+56f, "-9223372036854775808%"},
      {9e16f, "9000000202358128640%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(percentText(c.fraction), c.percent);
  }
}

TEST(RoundedText, FormatsLikePrintfFixedFromTheStoredValue) {
  struct Case {
    float value;
    int places;
    const char* text;
  };
  const Case cases[] = {
      {2.5f, 0, "2"},
      {3.5f, 0, "4"},
      {0.5349f, 1, "0.5"},
      {0.1f, 10, "0.1000000015"},
      {1234567.0f, 2, "1234567.00"},
      {1.0f, -1, "1.000000"},
      {nan, 2, "nan"},
      {-nan, 2, "-nan"},
      {infinity, 2, "inf"},
      {-infinity, 2, "-inf"},
      {std::numeric_limits<float>::max(), 1, "340282346638528859811704183484516925440.0"},
      {-std::numeric_limits<float>::max(), 0, "-340282346638528859811704183484516925440"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(roundedText(c.value, c.places), c.text);
  }
}

TEST(UsageColor, ScaleOnTheUnroundedFractionInSinglePrecision) {
  struct Case {
    float fraction;
    Color color;
  };
  const Case cases[] = {
      {0.0f, Color::SystemGreen},
      {-0.5f, Color::SystemGreen},
      {0.5999f, Color::SystemGreen},
      {below(0.6f), Color::SystemGreen},
      {0.6f, Color::SystemOrange},
      {above(0.6f), Color::SystemOrange},
      {0.7f, Color::SystemOrange},
      {below(0.8f), Color::SystemOrange},
      // 0.8f lies above the double 0.8: a comparison in double would make it red.
      {0.8f, Color::SystemOrange},
      {above(0.8f), Color::SystemRed},
      {0.9f, Color::SystemRed},
      {below(1.0f), Color::SystemRed},
      {1.0f, Color::SystemRed},
      {above(1.0f), Color::SystemGreen},
      {1.0001f, Color::SystemGreen},
      {1e17f, Color::SystemGreen},
      {nan, Color::SystemGreen},
      {infinity, Color::SystemGreen},
      {-infinity, Color::SystemGreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << c.fraction);
    EXPECT_STREQ(colorName(usageColor(c.fraction)), colorName(c.color));
  }
}

}  // namespace
