#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tray/Canvas.h"
#include "platform/tray/GlyphMasks.h"
#include "platform/tray/Pixmap.h"
#include "platform/tray/TextFaces.h"
#include "platform/view/Color.h"
#include "platform/view/StatusBar.h"
#include "platform/view/StatusFigure.h"

namespace velmora::tray {

// How a panel lays out its items: at the picture's own aspect (wide), or each
// fitted into a square slot.
enum class HostShape { Wide, Square };

// Draws a status item the way a panel shows it, once for each size panels
// use, so that a panel finds its own size and never rescales:
// - wide: the button's content view 22 pixels tall at one pixel per point, and
//   at 24 and 32 pixels scaled to match; at 16 pixels, too small for two
//   rows, the shown figures' texts alone, side by side in equal columns; at
//   44, the largest, which waybar scales to its icon size, each figure as
//   large as at 16 (scaled) with its title small above its left edge;
// - square: a gauge, one bar a shown figure rising with its share, in the
//   figure's colour, in 16 to 44 pixel squares.
// Every glyph has a halo, and every bar a plate, of the other ink than the
// look's (dark under light text), so that the item reads on a panel of any
// colour.
// An item that shows no content gives its button's image in 22 and 44 pixel
// squares; an item with neither gives nothing.
// Text is composed from glyphs drawn once into the bundle (GlyphMasks), so no
// font is opened or rasterised here.
class StatusItemRenderer {
 public:
  static constexpr int barHeight = tray::barHeight;
  static constexpr auto& heights = itemHeights;

  explicit StatusItemRenderer(platform::Appearance appearance, HostShape shape = HostShape::Wide);

  platform::Appearance appearance() const { return appearance_; }
  void setAppearance(platform::Appearance appearance) { appearance_ = appearance; }
  HostShape shape() const { return shape_; }
  void setShape(HostShape shape) { shape_ = shape; }
  // Whether only the one picture a slot `height` pixels tall shows is drawn:
  // the tallest no taller than the slot, or the shortest where none fits. A
  // panel that scales the tallest to its size and reads no other asks for
  // largestHeight; an X tray icon for its slot's.
  void setSlotHeight(std::optional<int> height) { slotHeight_ = height; }

  std::vector<Pixmap> render(platform::StatusItem& item) const;

  struct Box {
    double x, y, width, height;
  };
  // Every text of every form is drawn here, in device pixels: one line in its
  // box, shrunk to the box's width when too wide, its ink centred in the box's
  // height. Front ends that draw pictures of their own (a menu) use it too.
  void drawGlyphRun(Canvas& canvas, const std::string& text, TextFace face, platform::Color color, Box box,
                    platform::TextAlignment alignment, const PixelRect& clip) const;
  // The look's own bar colour, of the plates the gauge's bars stand on: a
  // front end that must lay the forms over something opaque lays them on it.
  platform::Rgb plateColor() const;

 private:
  // drawGlyphRun's text with, when `halo` is a number of pixels, a halo
  // grown around its glyphs by that many.
  void drawText(Canvas& canvas, const std::string& text, TextFace face, platform::Color color, Box box,
                platform::TextAlignment alignment, const PixelRect& clip, int halo) const;
  // The halo of a glyph at its own size (see drawText), drawn once.
  const std::vector<unsigned char>& haloOfGlyph(const GlyphMask& glyph, int radius) const;
  platform::Rgb haloColor() const;
  void drawContent(Canvas& canvas, const platform::View& view, double scale, platform::Point origin,
                   const PixelRect& clip, int halo) const;
  void drawFigures(Canvas& canvas, const std::vector<platform::StatusFigure>& figures, double columnWidth,
                   int height) const;
  Pixmap drawStacked(const std::vector<platform::StatusFigure>& figures, int height) const;
  void drawGauge(Canvas& canvas, const std::vector<platform::StatusFigure>& figures, int size) const;
  static std::vector<Pixmap> drawImage(const platform::Image& image);

  platform::Appearance appearance_;
  HostShape shape_;
  std::optional<int> slotHeight_;
  // Glyphs' halos by glyph and radius: the same few glyphs are drawn at
  // every change.
  mutable std::map<std::pair<const GlyphMask*, int>, std::vector<unsigned char>> halos_;
  // The stacked picture's columns as last drawn, each with what it shows: a
  // column draws only inside itself, so one whose figure stayed the same is
  // put back as it was, and a change draws its own column alone.
  struct StackedColumn {
    std::string title, text;
    platform::Color color{};
    platform::Appearance appearance{};
    // None yet: no column is as narrow.
    int width = -1, height = 0;
    Pixmap pixels;
    bool shows(const StackedColumn& other) const {
      return title == other.title && text == other.text && color == other.color &&
             appearance == other.appearance && width == other.width && height == other.height;
    }
  };
  mutable std::vector<StackedColumn> stackedColumns_;
};

}  // namespace velmora::tray
