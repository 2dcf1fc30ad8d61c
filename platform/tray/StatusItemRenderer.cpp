#include "platform/tray/StatusItemRenderer.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::linux_platform {

using platform::TextAlignment;
using platform::TextField;
using platform::View;

namespace {

constexpr int iconSizes[] = {22, 44};
// Wider than any panel gives an item; keeps a bad length from asking for a huge image.
constexpr double maxLength = 1024;
// Below this height a title row and a figure row no longer both fit legibly.
constexpr int twoRowHeight = StatusItemRenderer::barHeight;
// The figures' size when they are the only row, as a share of the height.
constexpr double singleRowFontShare = 0.69;
// Text drawn smaller than this many pixels is drawn bold: regular strokes at
// that size are thinner than a pixel and never lay their colour down in full.
constexpr double boldBelowPixels = 9;
// How far glyphs may be narrowed to fit their box before they are made smaller.
constexpr double narrowestGlyphs = 0.8;
// How strongly an empty gauge slot shows: the label colour's share in a blend
// with the bar the item usually sits on.
constexpr double gaugeTrackShare = 0.3;
constexpr platform::Rgb darkBar{32, 32, 32};
constexpr platform::Rgb lightBar{240, 240, 240};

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

std::vector<StatusFigure> shownFigures(const View& button) {
  std::vector<StatusFigure> figures = statusFigures(button);
  std::erase_if(figures, [](const StatusFigure& figure) { return !figure.shown; });
  return figures;
}

}  // namespace

StatusItemRenderer::StatusItemRenderer(platform::Appearance appearance, HostShape shape)
    : appearance_(appearance),
      shape_(shape),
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
    const std::vector<StatusFigure> figures = shownFigures(*button);
    for (int height : heights) {
      if (shape_ == HostShape::Square) {
        Surface& surface = images.emplace_back(height, height);
        drawGauge(contextFor(surface).get(), figures, height);
        continue;
      }
      // Two rows scale with the height; a single row keeps the columns' width
      // so that its figures stay as large as the height allows.
      const double scale = height >= twoRowHeight ? static_cast<double>(height) / barHeight : 1.0;
      Surface& surface = images.emplace_back(static_cast<int>(std::lround(length * scale)), height);
      Context cr = contextFor(surface);
      cairo_scale(cr.get(), scale, scale);
      if (height >= twoRowHeight)
        drawContent(cr.get(), *button);
      else
        drawFigures(cr.get(), figures, height);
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
    if (const auto* field = dynamic_cast<const TextField*>(subview.get()))
      drawGlyphRun(cr, field->stringValue(), field->isBold(), field->fontSize(), field->textColor(),
                   {0, 0, frame.size.width, frame.size.height}, field->alignment());
    drawContent(cr, *subview);
    cairo_restore(cr);
  }
}

void StatusItemRenderer::drawFigures(cairo_t* cr, const std::vector<StatusFigure>& figures, int height) const {
  for (const StatusFigure& figure : figures)
    drawGlyphRun(cr, figure.value, true, height * singleRowFontShare, figure.color,
                 {figure.x, 0, figure.width, static_cast<double>(height)}, TextAlignment::Center);
}

void StatusItemRenderer::drawGauge(cairo_t* cr, const std::vector<StatusFigure>& figures, int size) const {
  if (figures.empty()) return;
  // Whole pixels throughout, so that bars and gaps stay crisp at every size.
  const int count = static_cast<int>(figures.size());
  const int margin = std::max(1, static_cast<int>(std::lround(size * 2.0 / barHeight)));
  const int gap = margin;
  const int widest = static_cast<int>(std::lround(size * 6.0 / barHeight));
  const int barWidth = std::clamp((size - 2 * margin - (count - 1) * gap) / count, 1, widest);
  const int left = (size - count * barWidth - (count - 1) * gap) / 2;
  const int slot = size - 2 * margin;
  for (int i = 0; i < count; ++i) {
    const double x = left + i * (barWidth + gap);
    cairo_rectangle(cr, x, margin, barWidth, slot);
    // Opaque: some hosts take the protocol's straight alpha for premultiplied
    // colour, which would brighten a translucent track into the fill's colour.
    const platform::Rgb label = platform::srgb(platform::Color::Label, appearance_);
    const platform::Rgb bar = appearance_ == platform::Appearance::Dark ? darkBar : lightBar;
    const auto mix = [](std::uint8_t ink, std::uint8_t under) {
      return (gaugeTrackShare * ink + (1 - gaugeTrackShare) * under) / 255.0;
    };
    cairo_set_source_rgb(cr, mix(label.red, bar.red), mix(label.green, bar.green), mix(label.blue, bar.blue));
    cairo_fill(cr);
    const int percent = std::clamp(leadingPercent(figures[i].value).value_or(0), 0, 100);
    // Any load at all shows at least one row of the bar.
    const int filled = percent == 0 ? 0 : std::max(1, static_cast<int>(std::lround(slot * percent / 100.0)));
    cairo_rectangle(cr, x, margin + slot - filled, barWidth, filled);
    setSource(cr, figures[i].color);
    cairo_fill(cr);
  }
}

void StatusItemRenderer::drawGlyphRun(cairo_t* cr, const std::string& text, bool bold, double fontSize,
                                      platform::Color color, Box box, TextAlignment alignment) const {
  if (text.empty() || box.width <= 0 || box.height <= 0 || fontSize <= 0) return;
  double across = 0, pixels = fontSize;
  cairo_user_to_device_distance(cr, &across, &pixels);
  cairo_set_font_face(cr, bold || std::abs(pixels) < boldBelowPixels ? bold_ : regular_);
  cairo_set_font_size(cr, fontSize);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // A text wider than its box fits rather than spilling into the next widget:
  // narrower glyphs first, which keep their height, then smaller ones.
  if (extents.x_advance > box.width) {
    const double fit = box.width / extents.x_advance;
    const double narrow = std::max(fit, narrowestGlyphs);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, fontSize * fit, fontSize * fit / narrow);
    cairo_set_font_matrix(cr, &matrix);
    cairo_text_extents(cr, text.c_str(), &extents);
  }
  double x = box.x;
  switch (alignment) {
    case TextAlignment::Left: break;
    case TextAlignment::Center: x += (box.width - extents.x_advance) / 2; break;
    case TextAlignment::Right: x += box.width - extents.x_advance; break;
  }
  // Centre the ink, so titles and figures sit in the middle of their rows.
  const double baseline = box.y + (box.height - extents.height) / 2 - extents.y_bearing;
  setSource(cr, color);
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, text.c_str());
}

void StatusItemRenderer::setSource(cairo_t* cr, platform::Color color) const {
  const platform::Rgb rgb = platform::srgb(color, appearance_);
  cairo_set_source_rgb(cr, rgb.red / 255.0, rgb.green / 255.0, rgb.blue / 255.0);
}

std::vector<Surface> StatusItemRenderer::drawImage(const platform::Image& image) {
  std::vector<Surface> images;
  std::vector<Surface> sources;
  for (int size : iconSizes) {
    auto loaded = Surface::fromPng(image.directory / (image.name + "_" + std::to_string(size) + ".png"));
    if (loaded) sources.push_back(std::move(*loaded));
  }
  if (sources.empty()) return images;
  for (int size : iconSizes) {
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
