// Draws Velmora's "tray_icon" resource: three rising level bars in the colours
// of the usage scale, at 22 and 44 pixels, plus its one-line text form for the
// terminal. Run once through the `tray_icon_resources` target; the results are
// committed under resources/.
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/Color.h"

namespace {

using velmora::platform::Appearance;
using velmora::platform::Color;

struct Bar {
  double height;  // share of the bar area
  Color color;
};

// In the greens, oranges and reds the figures take on a dark panel.
constexpr Bar bars[] = {{0.45, Color::SystemGreen}, {0.70, Color::SystemOrange}, {0.95, Color::SystemRed}};

void setSource(cairo_t* cr, Color color) {
  const velmora::platform::Rgb rgb = velmora::platform::srgb(color, Appearance::Dark);
  cairo_set_source_rgb(cr, rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0);
}

void roundedTopBar(cairo_t* cr, double x, double bottom, double width, double height) {
  const double radius = width / 2.5;
  cairo_move_to(cr, x, bottom);
  cairo_line_to(cr, x, bottom - height + radius);
  cairo_arc(cr, x + radius, bottom - height + radius, radius, 3.14159265358979, 1.5 * 3.14159265358979);
  cairo_line_to(cr, x + width - radius, bottom - height);
  cairo_arc(cr, x + width - radius, bottom - height + radius, radius, 1.5 * 3.14159265358979, 2 * 3.14159265358979);
  cairo_line_to(cr, x + width, bottom);
  cairo_close_path(cr);
}

bool drawIcon(int size, const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // Drawn on a 22 unit grid so both sizes are the same picture.
  cairo_scale(cr, size / 22.0, size / 22.0);
  const double bottom = 19, top = 3, barWidth = 4.5, gap = 1.75, left = (22 - 3 * barWidth - 2 * gap) / 2;
  for (int i = 0; i < 3; ++i) {
    roundedTopBar(cr, left + i * (barWidth + gap), bottom, barWidth, (bottom - top) * bars[i].height);
    setSource(cr, bars[i].color);
    cairo_fill(cr);
  }
  // A base line in the label's colour on a dark panel ties the bars into one glyph.
  cairo_rectangle(cr, left - 1, bottom + 0.5, 3 * barWidth + 2 * gap + 2, 1.25);
  setSource(cr, Color::Label);
  cairo_fill(cr);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RESOURCES_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = drawIcon(22, dir + "/tray_icon_22.png") && drawIcon(44, dir + "/tray_icon_44.png");
  std::ofstream text(dir + "/tray_icon.txt");
  text << "\u2583\u2585\u2587\n";
  ok = ok && text.good();
  if (!ok) std::fprintf(stderr, "%s: cannot write the icon into %s\n", argv[0], dir.c_str());
  return ok ? 0 : 1;
}
