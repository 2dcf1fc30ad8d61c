#include "platform/xembed/ShownPicture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora::xembed {
namespace {

// A 2x2 gauge whose first pixel's red is its bar.
tray::Pixmap filled(std::uint8_t bar) {
  tray::Pixmap picture{2, 2, std::vector<std::uint8_t>(16, 40)};
  picture.argb[1] = bar;
  return picture;
}
const platform::Rgb grey{85, 85, 85};

struct Redraw {
  std::string name;
  std::function<bool(ShownPicture&)> next;  // whether it is put
  bool put;
};

void PrintTo(const Redraw& redraw, std::ostream* out) { *out << redraw.name; }

class ShownPictureRedraw : public ::testing::TestWithParam<Redraw> {};

// After one picture is put, the next redraw puts only what would change the window.
TEST_P(ShownPictureRedraw, PutsOnlyWhatChangesTheWindow) {
  ShownPicture shown;
  ASSERT_TRUE(shown.replace(filled(200), grey, 22));
  EXPECT_EQ(GetParam().next(shown), GetParam().put);
  // Whatever came, putting it again changes nothing.
  EXPECT_FALSE(GetParam().next(shown));
}

INSTANTIATE_TEST_SUITE_P(
    Redraws, ShownPictureRedraw,
    ::testing::Values(Redraw{"TheSamePixels", [](ShownPicture& s) { return s.replace(filled(200), grey, 22); }, false},
                      Redraw{"ABarMoved", [](ShownPicture& s) { return s.replace(filled(201), grey, 22); }, true},
                      Redraw{"AnotherSize",
                             [](ShownPicture& s) {
                               return s.replace(tray::Pixmap{1, 1, {255, 200, 40, 40}}, grey, 22);
                             },
                             true},
                      Redraw{"AnotherBackground",
                             [](ShownPicture& s) {
                               return s.replace(filled(200), platform::Rgb{250, 250, 250}, 22);
                             },
                             true},
                      Redraw{"OnAVisualWithAlpha",
                             [](ShownPicture& s) { return s.replace(filled(200), std::nullopt, 22); }, true},
                      Redraw{"ALargerSlot", [](ShownPicture& s) { return s.replace(filled(200), grey, 24); }, true}),
    [](const auto& info) { return info.param.name; });

// An exposed window has lost its pixels: the same picture is put again.
TEST(ShownPicture, PutsTheSamePictureAgainOnceForgotten) {
  ShownPicture shown;
  ASSERT_TRUE(shown.replace(filled(200), grey, 22));
  shown.forget();
  EXPECT_TRUE(shown.replace(filled(200), grey, 22));
  EXPECT_FALSE(shown.replace(filled(200), grey, 22));
}

}  // namespace
}  // namespace velmora::xembed
