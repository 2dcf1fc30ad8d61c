#include "platform/tray/StatusItemRenderer.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::linux_platform {

using platform::TextAlignment;
using platform::TextField;
using platform::View;

namespace {

constexpr int squareSizes[] = {22, 44};
// Wider than any panel gives an item; keeps a bad length from asking for a huge image.
constexpr double maxLength = 1024;

struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextRelease>;

Context contextFor(const Surface& surface) {
  Context cr(cairo_create(surface.get()));
  // Grey antialiasing: subpixel fringes would tint the figures on a panel of any colour.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr.get(), options);
  cairo_font_options_destroy(options);
  return cr;
}

// cairo and fontconfig keep the fonts they opened for the life of the process;
// hand them back at exit, when no drawing can follow, so leak checkers see a
// clean end.
void releaseFontCachesAtExit() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit([] {
      cairo_debug_reset_static_data();
      FcFini();
    });
  });
}

bool showsContent(const View& button) {
  return std::any_of(button.subviews().begin(), button.subviews().end(),
                     [](const auto& view) { return !view->isHidden(); });
}

}  // namespace

StatusItemRenderer::StatusItemRenderer(platform::Appearance appearance)
    : appearance_(appearance),
      regular_(cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL)),
      bold_(cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD)) {
  releaseFontCachesAtExit();
}

StatusItemRenderer::~StatusItemRenderer() {
  cairo_font_face_destroy(regular_);
  cairo_font_face_destroy(bold_);
}

std::vector<Surface> StatusItemRenderer::render(platform::StatusItem& item) const {
  std::vector<Surface> images;
  platform::StatusBarButton* button = item.button();
  if (!button) return images;
  const double length = std::min(item.length(), maxLength);
  if (length > 0 && showsContent(*button)) {
    const int width = static_cast<int>(std::lround(length));
    for (int scale : {1, 2}) {
      Surface& surface = images.emplace_back(width * scale, barHeight * scale);
      Context cr = contextFor(surface);
      cairo_scale(cr.get(), scale, scale);
      drawContent(cr.get(), *button);
    }
    for (int size : squareSizes) {
      Surface& surface = images.emplace_back(size, size);
      Context cr = contextFor(surface);
      const double fit = size / std::max<double>(width, barHeight);
      cairo_translate(cr.get(), (size - width * fit) / 2, (size - barHeight * fit) / 2);
      cairo_scale(cr.get(), fit, fit);
      drawContent(cr.get(), *button);
    }
    return images;
  }
  if (button->image()) images = drawImage(*button->image());
  return images;
}

void StatusItemRenderer::drawContent(cairo_t* cr, const View& view) const {
  for (const auto& subview : view.subviews()) {
    if (subview->isHidden()) continue;
    const platform::Rect frame = subview->frame();
    cairo_save(cr);
    cairo_translate(cr, frame.origin.x, frame.origin.y);
    cairo_rectangle(cr, 0, 0, frame.size.width, frame.size.height);
    cairo_clip(cr);
    if (const auto* field = dynamic_cast<const TextField*>(subview.get())) drawText(cr, *field);
    drawContent(cr, *subview);
    cairo_restore(cr);
  }
}

void StatusItemRenderer::drawText(cairo_t* cr, const TextField& field) const {
  const std::string& text = field.stringValue();
  const platform::Size box = field.frame().size;
  if (text.empty() || box.width <= 0 || box.height <= 0 || field.fontSize() <= 0) return;
  cairo_set_font_face(cr, field.isBold() ? bold_ : regular_);
  cairo_set_font_size(cr, field.fontSize());
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // A text wider than its label shrinks to fit rather than spilling into the next widget.
  if (extents.x_advance > box.width) {
    cairo_set_font_size(cr, field.fontSize() * box.width / extents.x_advance);
    cairo_text_extents(cr, text.c_str(), &extents);
  }
  double x = 0;
  switch (field.alignment()) {
    case TextAlignment::Left: break;
    case TextAlignment::Center: x = (box.width - extents.x_advance) / 2; break;
    case TextAlignment::Right: x = box.width - extents.x_advance; break;
  }
  // Centre the ink, so titles and figures sit in the middle of their rows.
  const double baseline = (box.height - extents.height) / 2 - extents.y_bearing;
  const platform::Rgb rgb = platform::srgb(field.textColor(), appearance_);
  cairo_set_source_rgb(cr, rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
}

std::vector<Surface> StatusItemRenderer::drawImage(const platform::Image& image) {
  std::vector<Surface> images;
  std::vector<Surface> sources;
  for (int size : squareSizes) {
    auto loaded = Surface::fromPng(image.directory / (image.name + "_" + std::to_string(size) + ".png"));
    if (loaded) sources.push_back(std::move(*loaded));
  }
  if (sources.empty()) return images;
  for (int size : squareSizes) {
    // The file drawn for this size if there is one, else the nearest other, scaled.
    const Surface* best = &sources.front();
    for (const Surface& source : sources)
      if (std::abs(source.width() - size) < std::abs(best->width() - size)) best = &source;
    Surface& surface = images.emplace_back(size, size);
    Context cr = contextFor(surface);
    cairo_scale(cr.get(), static_cast<double>(size) / best->width(), static_cast<double>(size) / best->height());
    cairo_set_source_surface(cr.get(), best->get(), 0, 0);
    cairo_paint(cr.get());
  }
  return images;
}

}  // namespace velmora::linux_platform
