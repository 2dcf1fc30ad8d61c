#include "platform/tray/StatusItemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/linux/files/TextFile.h"

namespace velmora::tray {

using platform::TextAlignment;
using platform::TextField;
using platform::View;

namespace {

constexpr int iconSizes[] = {22, 44};
// Wider than any panel gives an item; keeps a bad length from asking for a huge image.
constexpr double maxLength = 1024;
// How far glyphs may be narrowed to fit their box before they are made smaller.
constexpr double narrowestGlyphs = 0.8;
// How strongly an empty gauge slot shows: the label colour's share in a blend
// with the bar the item usually sits on.
constexpr double gaugeTrackShare = 0.3;
constexpr platform::Rgb darkBar{32, 32, 32};
constexpr platform::Rgb lightBar{240, 240, 240};
// Samples a pixel each way when a glyph is drawn at another size than its mask.
constexpr int samples = 4;

bool showsContent(const View& button) {
  return std::any_of(button.subviews().begin(), button.subviews().end(),
                     [](const auto& view) { return !view->isHidden(); });
}

std::vector<platform::StatusFigure> shownFigures(const platform::StatusItem& item) {
  std::vector<platform::StatusFigure> figures = item.figures();
  std::erase_if(figures, [](const platform::StatusFigure& figure) { return !figure.shown; });
  return figures;
}

// The whole percentage a bar shows of a share: none for no share at all.
int gaugePercent(float fraction) {
  if (!(fraction > 0)) return 0;
  return static_cast<int>(std::lround(std::min(fraction, 1.0f) * 100));
}

// A whole pixel position, bounded so that sums of two stay in range whatever
// sizes an interface file gives.
int whole(double position) {
  constexpr double bound = 1 << 24;
  if (!(position > -bound)) return -static_cast<int>(bound);
  return static_cast<int>(std::min(position, bound));
}

int pixel(double position) { return whole(std::floor(position + 0.5)); }

// The drawn face for `face`: its own, or else the nearest size of its weight,
// with the scale that takes it there.
const GlyphFace* nearestFace(TextFace face, double& scale) {
  scale = 1;
  for (const GlyphFace& drawn : glyphFaces)
    if (drawn.bold == face.bold && std::abs(drawn.pixels - face.pixels) < 1e-9) return &drawn;
  const GlyphFace* best = nullptr;
  double distance = std::numeric_limits<double>::infinity();
  for (const GlyphFace& drawn : glyphFaces) {
    const double d = std::abs(std::log(drawn.pixels / face.pixels)) + (drawn.bold == face.bold ? 0 : 100);
    if (d < distance) distance = d, best = &drawn;
  }
  if (best) scale = face.pixels / best->pixels;
  return best;
}

const GlyphMask* glyphFor(const GlyphFace& face, char character) {
  for (const GlyphMask& glyph : face.glyphs)
    if (glyph.character == character) return &glyph;
  return nullptr;
}

// A line of glyphs at a horizontal and vertical scale of their masks: its
// pens' offsets and its ink, as text extents give them.
struct GlyphRun {
  std::vector<const GlyphMask*> glyphs;
  double scaleX = 1, scaleY = 1;
  std::vector<double> pens;
  double advance = 0, inkTop = 0, inkHeight = 0;

  double advanceOf(const GlyphMask& glyph) const {
    return scaleX == 1 ? glyph.advance : std::round(glyph.unhintedAdvance * scaleX);
  }
  void layOut() {
    pens.clear();
    double pen = 0, top = 0, bottom = 0;
    bool ink = false;
    for (const GlyphMask* glyph : glyphs) {
      pens.push_back(pen);
      if (glyph->inkWidth > 0 || glyph->inkHeight > 0) {
        const double glyphTop = glyph->inkY * scaleY, glyphBottom = (glyph->inkY + glyph->inkHeight) * scaleY;
        top = ink ? std::min(top, glyphTop) : glyphTop;
        bottom = ink ? std::max(bottom, glyphBottom) : glyphBottom;
        ink = true;
      }
      pen += advanceOf(*glyph);
    }
    advance = pen, inkTop = top, inkHeight = bottom - top;
  }
};

// Lays one glyph's mask with its pen on pixel (x, y), resampled when the run
// is scaled.
void drawGlyph(Canvas& canvas, const GlyphMask& glyph, const GlyphRun& run, int x, int y, platform::Rgb color,
               const PixelRect& clip) {
  const auto coverageAt = [&](int column, int row) {
    return glyph.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(glyph.width) + column];
  };
  if (run.scaleX == 1 && run.scaleY == 1) {
    canvas.blendMask(glyph.coverage, glyph.width, glyph.height, x + glyph.left, y + glyph.top, color, clip);
    return;
  }
  const PixelRect area =
      PixelRect{x + whole(std::floor(glyph.left * run.scaleX)), y + whole(std::floor(glyph.top * run.scaleY)),
                x + whole(std::ceil((glyph.left + glyph.width) * run.scaleX)),
                y + whole(std::ceil((glyph.top + glyph.height) * run.scaleY))}
          .intersected(clip)
          .intersected(canvas.bounds());
  for (int py = area.top; py < area.bottom; ++py)
    for (int px = area.left; px < area.right; ++px) {
      unsigned sum = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          const double column = std::floor((px - x + (sx + 0.5) / samples) / run.scaleX) - glyph.left;
          const double row = std::floor((py - y + (sy + 0.5) / samples) / run.scaleY) - glyph.top;
          if (column >= 0 && column < glyph.width && row >= 0 && row < glyph.height)
            sum += coverageAt(static_cast<int>(column), static_cast<int>(row));
        }
      canvas.blend(px, py, static_cast<std::uint8_t>((sum + samples * samples / 2) / (samples * samples)), color, clip);
    }
}

std::optional<Pixmap> loadIcon(const platform::Image& image, int size) {
  // Each size as the protocol carries it, so that it is sent as it is read.
  const linux_platform::TextFileContent file =
      linux_platform::readTextFile(image.directory / (image.name + "_" + std::to_string(size) + ".argb"));
  if (file.error < 0 || file.text.size() != static_cast<std::size_t>(size * size * 4)) return std::nullopt;
  Pixmap icon;
  icon.width = icon.height = size;
  icon.argb.assign(file.text.begin(), file.text.end());
  return icon;
}

}  // namespace

StatusItemRenderer::StatusItemRenderer(platform::Appearance appearance, HostShape shape)
    : appearance_(appearance), shape_(shape) {}

std::vector<Pixmap> StatusItemRenderer::render(platform::StatusItem& item) const {
  std::vector<Pixmap> images;
  platform::StatusBarButton* button = item.button();
  if (!button) return images;
  const double length = std::min(item.length(), maxLength);
  if (length > 0 && showsContent(*button)) {
    const std::vector<platform::StatusFigure> figures = shownFigures(item);
    for (int height : heights) {
      if (tallestOnly_ && height != heights[std::size(heights) - 1]) continue;
      if (shape_ == HostShape::Square) {
        Canvas canvas(height, height);
        drawGauge(canvas, figures, height);
        images.push_back(std::move(canvas).take());
        continue;
      }
      const double scale = contentScale(height);
      Canvas canvas(static_cast<int>(std::lround(length * scale)), height);
      if (height >= twoRowHeight)
        drawContent(canvas, *button, scale, {}, canvas.bounds());
      else
        drawFigures(canvas, figures, figures.empty() ? 0 : length / static_cast<double>(figures.size()), height);
      images.push_back(std::move(canvas).take());
    }
    return images;
  }
  if (button->image()) images = drawImage(*button->image());
  if (tallestOnly_ && images.size() > 1) images.erase(images.begin(), images.end() - 1);
  return images;
}

void StatusItemRenderer::drawContent(Canvas& canvas, const View& view, double scale, platform::Point origin,
                                     const PixelRect& clip) const {
  for (const auto& subview : view.subviews()) {
    if (subview->isHidden()) continue;
    const platform::Rect frame = subview->frame();
    const platform::Point at{origin.x + frame.origin.x, origin.y + frame.origin.y};
    const Box box{at.x * scale, at.y * scale, frame.size.width * scale, frame.size.height * scale};
    const PixelRect inside =
        clip.intersected({pixel(box.x), pixel(box.y), pixel(box.x + box.width), pixel(box.y + box.height)});
    if (const auto* field = dynamic_cast<const TextField*>(subview.get()))
      drawGlyphRun(canvas, field->stringValue(), textFace(field->fontSize(), field->isBold(), scale),
                   field->textColor(), box, field->alignment(), inside);
    drawContent(canvas, *subview, scale, at, inside);
  }
}

void StatusItemRenderer::drawFigures(Canvas& canvas, const std::vector<platform::StatusFigure>& figures,
                                     double columnWidth, int height) const {
  for (std::size_t i = 0; i < figures.size(); ++i)
    drawGlyphRun(canvas, figures[i].text, singleRowFace(height), figures[i].color,
                 {static_cast<double>(i) * columnWidth, 0, columnWidth, static_cast<double>(height)},
                 TextAlignment::Center, canvas.bounds());
}

void StatusItemRenderer::drawGauge(Canvas& canvas, const std::vector<platform::StatusFigure>& figures, int size) const {
  if (figures.empty()) return;
  // Whole pixels throughout, so that bars and gaps stay crisp at every size.
  const int count = static_cast<int>(figures.size());
  const int margin = std::max(1, static_cast<int>(std::lround(size * 2.0 / barHeight)));
  const int gap = margin;
  const int widest = static_cast<int>(std::lround(size * 6.0 / barHeight));
  const int barWidth = std::clamp((size - 2 * margin - (count - 1) * gap) / count, 1, widest);
  const int left = (size - count * barWidth - (count - 1) * gap) / 2;
  const int slot = size - 2 * margin;
  // Opaque: some hosts take the protocol's straight alpha for premultiplied
  // colour, which would brighten a translucent track into the fill's colour.
  const platform::Rgb label = platform::srgb(platform::Color::Label, appearance_);
  const platform::Rgb bar = appearance_ == platform::Appearance::Dark ? darkBar : lightBar;
  const auto mix = [](std::uint8_t ink, std::uint8_t under) {
    return static_cast<std::uint8_t>(std::lround(gaugeTrackShare * ink + (1 - gaugeTrackShare) * under));
  };
  const platform::Rgb track{mix(label.red, bar.red), mix(label.green, bar.green), mix(label.blue, bar.blue)};
  for (int i = 0; i < count; ++i) {
    const int x = left + i * (barWidth + gap);
    canvas.fill({x, margin, x + barWidth, margin + slot}, track);
    const int percent = gaugePercent(figures[i].fraction);
    // Any load at all shows at least one row of the bar.
    const int filled = percent == 0 ? 0 : std::max(1, static_cast<int>(std::lround(slot * percent / 100.0)));
    canvas.fill({x, margin + slot - filled, x + barWidth, margin + slot},
                platform::srgb(figures[i].color, appearance_));
  }
}

void StatusItemRenderer::drawGlyphRun(Canvas& canvas, const std::string& text, TextFace face, platform::Color color,
                                      Box box, TextAlignment alignment, const PixelRect& clip) const {
  if (text.empty() || box.width <= 0 || box.height <= 0 || face.pixels <= 0) return;
  double scale = 1;
  const GlyphFace* drawn = nearestFace(face, scale);
  if (!drawn) return;
  GlyphRun run;
  for (char character : text)
    if (const GlyphMask* glyph = glyphFor(*drawn, character)) run.glyphs.push_back(glyph);
  run.scaleX = run.scaleY = scale;
  run.layOut();
  // A text wider than its box fits rather than spilling into the next widget:
  // narrower glyphs first, which keep their height, then smaller ones.
  if (run.advance > box.width) {
    const double fit = box.width / run.advance;
    const double narrow = std::max(fit, narrowestGlyphs);
    run.scaleX = scale * fit;
    run.scaleY = scale * fit / narrow;
    run.layOut();
  }
  double x = box.x;
  switch (alignment) {
    case TextAlignment::Left: break;
    case TextAlignment::Center: x += (box.width - run.advance) / 2; break;
    case TextAlignment::Right: x += box.width - run.advance; break;
  }
  // Centre the ink, so titles and figures sit in the middle of their rows.
  const double baseline = box.y + (box.height - run.inkHeight) / 2 - run.inkTop;
  const platform::Rgb rgb = platform::srgb(color, appearance_);
  for (std::size_t i = 0; i < run.glyphs.size(); ++i)
    drawGlyph(canvas, *run.glyphs[i], run, pixel(x + run.pens[i]), pixel(baseline), rgb, clip);
}

std::vector<Pixmap> StatusItemRenderer::drawImage(const platform::Image& image) {
  std::vector<Pixmap> images;
  std::vector<Pixmap> sources;
  for (int size : iconSizes)
    if (auto loaded = loadIcon(image, size)) sources.push_back(std::move(*loaded));
  if (sources.empty()) return images;
  for (int size : iconSizes) {
    // The file drawn for this size if there is one, else the nearest other, scaled.
    const Pixmap* best = &sources.front();
    for (const Pixmap& source : sources)
      if (std::abs(source.width - size) < std::abs(best->width - size)) best = &source;
    Canvas canvas(size, size);
    canvas.drawScaled(*best);
    images.push_back(std::move(canvas).take());
  }
  return images;
}

}  // namespace velmora::tray
