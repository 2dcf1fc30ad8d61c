#include "platform/xembed/XImage.h"

#include <gtest/gtest.h>

namespace velmora::xembed {
namespace {

tray::Pixmap onePixel(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {1, 1, {a, r, g, b}}; }

TEST(XImage, PremultipliesForAVisualWithAlpha) {
  EXPECT_EQ(toXPixels(onePixel(128, 255, 100, 0), std::nullopt, false), (std::vector<std::uint8_t>{0, 50, 128, 128}));
  EXPECT_EQ(toXPixels(onePixel(0, 255, 255, 255), std::nullopt, false), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(toXPixels(onePixel(255, 240, 10, 32), std::nullopt, false), (std::vector<std::uint8_t>{32, 10, 240, 255}));
}

TEST(XImage, LaysOverTheBackgroundForAnOpaqueVisual) {
  const platform::Rgb background{32, 32, 32};
  EXPECT_EQ(toXPixels(onePixel(0, 255, 0, 0), background, false), (std::vector<std::uint8_t>{32, 32, 32, 255}));
  EXPECT_EQ(toXPixels(onePixel(255, 255, 0, 10), background, false), (std::vector<std::uint8_t>{10, 0, 255, 255}));
}

TEST(XImage, WritesTheServersByteOrder) {
  EXPECT_EQ(toXPixels(onePixel(255, 1, 2, 3), std::nullopt, true), (std::vector<std::uint8_t>{255, 1, 2, 3}));
}

}  // namespace
}  // namespace velmora::xembed
