// Draws Velmora's icons, all from one picture of three rising level bars in the
// colours of the usage scale: the "tray_icon" resource at 22 and 44 pixels (as
// PNGs, and as the tray sends them: straight-alpha ARGB, bytes in network
// order, in .argb files) with its one-line text form for the terminal, and the application icon for menus
// and software centres (the bars on a dark tile) as PNGs of the hicolor theme's
// sizes and as a scalable SVG. Run through the `icon_resources` target; the
// results are committed.
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/view/Color.h"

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

constexpr double pi = 3.14159265358979;

void roundedTopBar(cairo_t* cr, double x, double bottom, double width, double height) {
  const double radius = width / 2.5;
  cairo_move_to(cr, x, bottom);
  cairo_line_to(cr, x, bottom - height + radius);
  cairo_arc(cr, x + radius, bottom - height + radius, radius, pi, 1.5 * pi);
  cairo_line_to(cr, x + width - radius, bottom - height);
  cairo_arc(cr, x + width - radius, bottom - height + radius, radius, 1.5 * pi, 2 * pi);
  cairo_line_to(cr, x + width, bottom);
  cairo_close_path(cr);
}

// The bars between `top` and `bottom` on a 22 unit grid, centred, with a base
// line in the label's colour on a dark panel that ties them into one glyph.
void drawBars(cairo_t* cr, double top, double bottom, double barWidth, double gap) {
  const double left = (22 - 3 * barWidth - 2 * gap) / 2;
  for (int i = 0; i < 3; ++i) {
    roundedTopBar(cr, left + i * (barWidth + gap), bottom, barWidth, (bottom - top) * bars[i].height);
    setSource(cr, bars[i].color);
    cairo_fill(cr);
  }
  cairo_rectangle(cr, left - 1, bottom + 0.5, 3 * barWidth + 2 * gap + 2, 1.25);
  setSource(cr, Color::Label);
  cairo_fill(cr);
}

void drawTrayIcon(cairo_t* cr) { drawBars(cr, 3, 19, 4.5, 1.75); }

// The bars on a rounded dark tile, so they read on light and dark menus alike.
void drawAppIcon(cairo_t* cr) {
  const double x = 1, y = 1, side = 20, radius = 4.5;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + side - radius, y + radius, radius, -0.5 * pi, 0);
  cairo_arc(cr, x + side - radius, y + side - radius, radius, 0, 0.5 * pi);
  cairo_arc(cr, x + radius, y + side - radius, radius, 0.5 * pi, pi);
  cairo_arc(cr, x + radius, y + radius, radius, pi, 1.5 * pi);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 38 / 255.0, 44 / 255.0, 56 / 255.0);
  cairo_fill(cr);
  drawBars(cr, 5, 16.5, 3.6, 1.4);
}

// Draws `picture` (on the 22 unit grid) onto `surface` of `size` units and finishes it.
bool drawOn(cairo_surface_t* surface, double size, void (*picture)(cairo_t*)) {
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / 22.0, size / 22.0);
  picture(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

bool writePng(int size, void (*picture)(cairo_t*), const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  const bool written =
      drawOn(surface, size, picture) && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

// cairo keeps premultiplied native-endian words; the tray sends straight alpha
// with each pixel's bytes in network order (A, R, G, B).
bool writeArgb(int size, void (*picture)(cairo_t*), const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  std::string bytes;
  const bool drawn = drawOn(surface, size, picture);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; drawn && y < size; ++y)
    for (int x = 0; x < size; ++x) {
      std::uint32_t word;
      std::memcpy(&word, data + y * stride + x * 4, sizeof word);
      const std::uint32_t alpha = word >> 24;
      const auto straight = [alpha](std::uint32_t channel) {
        return static_cast<char>(alpha == 0 ? 0 : std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
      };
      bytes += static_cast<char>(alpha);
      bytes += straight((word >> 16) & 0xff);
      bytes += straight((word >> 8) & 0xff);
      bytes += straight(word & 0xff);
    }
  cairo_surface_destroy(surface);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return drawn && out.good();
}

bool writeSvg(void (*picture)(cairo_t*), const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), 128, 128);
  bool written = drawOn(surface, 128, picture);
  cairo_surface_finish(surface);
  written = written && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s RESOURCES_DIR ICON_THEME_DIR ICON_NAME\n", argv[0]);
    return 2;
  }
  const std::filesystem::path resources = argv[1], theme = argv[2];
  const std::string name = argv[3];
  bool ok = writePng(22, drawTrayIcon, resources / "tray_icon_22.png") &&
            writePng(44, drawTrayIcon, resources / "tray_icon_44.png") &&
            writeArgb(22, drawTrayIcon, resources / "tray_icon_22.argb") &&
            writeArgb(44, drawTrayIcon, resources / "tray_icon_44.argb");
  std::ofstream text(resources / "tray_icon.txt");
  text << "\u2583\u2585\u2587\n";
  ok = ok && text.good();
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    ok = ok && writePng(size, drawAppIcon, theme / folder / "apps" / (name + ".png"));
  }
  ok = ok && writeSvg(drawAppIcon, theme / "scalable" / "apps" / (name + ".svg"));
  if (!ok) std::fprintf(stderr, "%s: cannot write the icons\n", argv[0]);
  return ok ? 0 : 1;
}
