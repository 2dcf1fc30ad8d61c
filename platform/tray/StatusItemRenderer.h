#pragma once

#include <cairo.h>

#include <vector>

#include "platform/Color.h"
#include "platform/StatusBar.h"
#include "platform/tray/Surface.h"

namespace velmora::linux_platform {

// Draws a status item the way a panel shows it: the button's content view at
// one pixel per point on a 22 pixel tall bar and at twice that, plus the same
// content fitted into 22 and 44 pixel squares for hosts that take only square
// icons. An item that shows no content gives its button's image in the two
// squares; an item with neither gives nothing.
class StatusItemRenderer {
 public:
  static constexpr int barHeight = 22;

  explicit StatusItemRenderer(platform::Appearance appearance);
  ~StatusItemRenderer();
  StatusItemRenderer(const StatusItemRenderer&) = delete;
  StatusItemRenderer& operator=(const StatusItemRenderer&) = delete;

  std::vector<Surface> render(platform::StatusItem& item) const;

 private:
  void drawContent(cairo_t* cr, const platform::View& button) const;
  void drawText(cairo_t* cr, const platform::TextField& field) const;
  static std::vector<Surface> drawImage(const platform::Image& image);

  platform::Appearance appearance_;
  // Looked up once: finding a face by name costs more than drawing the text.
  cairo_font_face_t* regular_;
  cairo_font_face_t* bold_;
};

}  // namespace velmora::linux_platform
