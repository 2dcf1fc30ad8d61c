#pragma once

#include <cairo.h>

#include <vector>

#include "platform/view/Color.h"
#include "platform/view/StatusBar.h"
#include "platform/tray/StatusFigures.h"
#include "platform/tray/Surface.h"

namespace velmora::linux_platform {

// How a panel lays out its items: at the picture's own aspect (wide), or each
// fitted into a square slot.
enum class HostShape { Wide, Square };

// Draws a status item the way a panel shows it, once for each size panels
// use, so that a panel finds its own size and never rescales:
// - wide: the button's content view 22 pixels tall at one pixel per point, and
//   at 24, 32 and 44 pixels scaled to match; at 16 pixels, too small for two
//   rows, the figures alone in their columns;
// - square: a gauge, one bar a shown widget rising with its figure, in the
//   figure's colour, in 16 to 44 pixel squares.
// An item that shows no content gives its button's image in 22 and 44 pixel
// squares; an item with neither gives nothing.
class StatusItemRenderer {
 public:
  static constexpr int barHeight = 22;
  static constexpr int heights[] = {16, 22, 24, 32, 44};

  explicit StatusItemRenderer(platform::Appearance appearance, HostShape shape = HostShape::Wide);
  ~StatusItemRenderer();
  StatusItemRenderer(const StatusItemRenderer&) = delete;
  StatusItemRenderer& operator=(const StatusItemRenderer&) = delete;

  platform::Appearance appearance() const { return appearance_; }
  void setAppearance(platform::Appearance appearance) { appearance_ = appearance; }
  HostShape shape() const { return shape_; }
  void setShape(HostShape shape) { shape_ = shape; }

  std::vector<Surface> render(platform::StatusItem& item) const;

 private:
  struct Box {
    double x, y, width, height;
  };

  void drawContent(cairo_t* cr, const platform::View& view) const;
  void drawFigures(cairo_t* cr, const std::vector<StatusFigure>& figures, int height) const;
  void drawGauge(cairo_t* cr, const std::vector<StatusFigure>& figures, int size) const;
  // Every text of every form is drawn here: one line in its box, shrunk to the
  // box's width when too wide, its ink centred in the box's height.
  void drawGlyphRun(cairo_t* cr, const std::string& text, bool bold, double fontSize, platform::Color color, Box box,
                    platform::TextAlignment alignment) const;
  void setSource(cairo_t* cr, platform::Color color) const;
  static std::vector<Surface> drawImage(const platform::Image& image);

  platform::Appearance appearance_;
  HostShape shape_;
  // Looked up once: finding a face by name costs more than drawing the text.
  cairo_font_face_t* regular_;
  cairo_font_face_t* bold_;
};

}  // namespace velmora::linux_platform
