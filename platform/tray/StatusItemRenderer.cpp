#include "platform/tray/StatusItemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/linux/files/TextFile.h"

namespace velmora::tray {

using platform::TextAlignment;
using platform::View;

namespace {

constexpr int iconSizes[] = {22, 44};
// Wider than any panel gives an item; keeps a bad length from asking for a huge image.
constexpr double maxLength = 1024;
// How far glyphs may be narrowed to fit their box before they are made smaller.
constexpr double narrowestGlyphs = 0.8;
// The bars each look is made for: every ink of the look reads on its own bar
// (figures at 4.5:1, see platform::srgb), so each gauge bar stands on a plate
// of that colour, and each glyph in a halo of the look's extreme (black or
// white), which keeps a little more room for a glyph's blended edges: both
// read on a panel of any colour.
constexpr platform::Rgb darkBar{32, 32, 32};
constexpr platform::Rgb lightBar{240, 240, 240};
constexpr platform::Rgb black{0, 0, 0};
constexpr platform::Rgb white{255, 255, 255};
// The largest picture's columns: the room between them, and the rows of the
// titles and of the figures, as shares of the height (the rows overlap where
// the titles' ink ends above the figures').
constexpr double stackedColumnGap = 0.2;
constexpr double stackedTitleRows = 0.34;
constexpr double stackedFigureTop = 0.32;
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

// Of pictures `heights` pixels tall, the height of the one a slot `slot`
// pixels tall shows: the tallest that fits, or the shortest where none does.
int fittingHeight(const std::vector<int>& heights, int slot) {
  std::optional<int> best;
  for (int height : heights) {
    const bool fits = height <= slot, bestFits = best && *best <= slot;
    if (!best || (fits && (!bestFits || height > *best)) || (!fits && !bestFits && height < *best)) best = height;
  }
  return best.value_or(0);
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

// In a grid of `rows` rows of `width` values, each value becomes the most of
// the `window` values from it on, rightwards (`down` false) or downwards
// (values past the grid count as none): in a step for each doubling of the
// window rather than one for each value in it.
void windowMost(unsigned char* grid, std::size_t width, std::size_t rows, bool down, std::size_t window) {
  for (std::size_t span = 1; span < window;) {
    // Windows of `span` values become windows of `span + step`.
    const std::size_t step = std::min(span, window - span);
    if (down) {
      for (std::size_t y = 0; y + step < rows; ++y) {
        unsigned char* row = grid + y * width;
        const unsigned char* below = row + step * width;
        for (std::size_t x = 0; x < width; ++x) row[x] = std::max(row[x], below[x]);
      }
    } else {
      for (std::size_t y = 0; y < rows; ++y) {
        unsigned char* row = grid + y * width;
        for (std::size_t x = 0; x + step < width; ++x) row[x] = std::max(row[x], row[x + step]);
      }
    }
    span += step;
  }
}

// The halo of a coverage mask of `width` x `height`: the mask grown by
// `radius` all round, each value the most any value within `radius` (a
// square's) holds, doubled, so that it is solid wherever an edge is half
// covered or more. It is `radius` wider than the mask at each side.
std::vector<unsigned char> haloOf(const unsigned char* mask, int width, int height, int radius) {
  const auto margin = static_cast<std::size_t>(radius);
  const std::size_t columns = static_cast<std::size_t>(width) + 4 * margin;
  const std::size_t rows = static_cast<std::size_t>(height) + 4 * margin;
  // The mask with twice `radius` empty pixels all round: the window from
  // each pixel of the grid then covers the mask's pixels within `radius` of
  // the halo's pixel there, and stays inside.
  std::vector<unsigned char> grid(columns * rows);
  for (int y = 0; y < height; ++y)
    std::copy_n(mask + static_cast<std::ptrdiff_t>(y) * width, width,
                grid.begin() + static_cast<std::ptrdiff_t>((y + 2 * margin) * columns + 2 * margin));
  windowMost(grid.data(), columns, rows, false, 2 * margin + 1);
  windowMost(grid.data(), columns, rows, true, 2 * margin + 1);
  const std::size_t haloColumns = static_cast<std::size_t>(width) + 2 * margin;
  std::vector<unsigned char> halo(haloColumns * (static_cast<std::size_t>(height) + 2 * margin));
  for (std::size_t y = 0; y < halo.size() / haloColumns; ++y)
    for (std::size_t x = 0; x < haloColumns; ++x)
      halo[y * haloColumns + x] = static_cast<unsigned char>(std::min(2u * grid[y * columns + x], 255u));
  return halo;
}

// The coverage of a run's glyphs over an area of the canvas, gathered before
// any colour is laid: so a halo can be grown from it, and each pixel takes
// the run's ink once.
class Coverage {
 public:
  explicit Coverage(PixelRect area)
      : area_(area),
        width_(std::max(area.right - area.left, 0)),
        values_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(std::max(area.bottom - area.top, 0))),
        inked_{area.left, area.top, area.left, area.top} {}

  const PixelRect& area() const { return area_; }

  // Lays `coverage` over the pixel (x, y) of the canvas, as ink over ink.
  void add(int x, int y, unsigned coverage) {
    if (x < area_.left || x >= area_.right || y < area_.top || y >= area_.bottom || coverage == 0) return;
    lay(at(x - area_.left, y - area_.top), coverage);
    include({x, y, x + 1, y + 1});
  }
  // Lays a mask of `width` x `height` values whose top left is at (x, y).
  void add(const unsigned char* mask, int width, int height, int x, int y) {
    combine(mask, width, height, x, y, [this](unsigned char& to, unsigned char from) { lay(to, from); });
  }

  // Lays a mask over the pixels as the most of both, for halos, which are
  // laid once however many glyphs' halos overlap.
  void addMost(const unsigned char* mask, int width, int height, int x, int y) {
    combine(mask, width, height, x, y, [](unsigned char& to, unsigned char from) { to = std::max(to, from); });
  }

  // The halo of this coverage (see haloOf), worked out over its inked part.
  Coverage grown(int radius) const {
    Coverage halo(area_);
    if (inked_.left == inked_.right) return halo;
    const int width = inked_.right - inked_.left, height = inked_.bottom - inked_.top;
    std::vector<unsigned char> inked(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
      std::copy_n(&values_[index(inked_.left - area_.left, inked_.top - area_.top + y)], width,
                  inked.begin() + static_cast<std::ptrdiff_t>(y) * width);
    const std::vector<unsigned char> grownMask = haloOf(inked.data(), width, height, radius);
    halo.addMost(grownMask.data(), width + 2 * radius, height + 2 * radius, inked_.left - radius, inked_.top - radius);
    return halo;
  }

  void blendOnto(Canvas& canvas, platform::Rgb color) const {
    const int rows = width_ == 0 ? 0 : static_cast<int>(values_.size()) / width_;
    canvas.blendMask(values_.data(), width_, rows, area_.left, area_.top, color, inked_);
  }

 private:
  // Combines each value of a mask with the canvas pixel under it.
  template <typename Combine>
  void combine(const unsigned char* mask, int width, int height, int x, int y, Combine with) {
    const PixelRect inside = PixelRect{x, y, x + width, y + height}.intersected(area_);
    if (inside.left >= inside.right || inside.top >= inside.bottom) return;
    for (int row = inside.top; row < inside.bottom; ++row) {
      const unsigned char* from = mask + static_cast<std::ptrdiff_t>(row - y) * width + (inside.left - x);
      unsigned char* to = &at(inside.left - area_.left, row - area_.top);
      for (int column = inside.left; column < inside.right; ++column) with(*to++, *from++);
    }
    include(inside);
  }

  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  unsigned char& at(int x, int y) { return values_[index(x, y)]; }
  static void lay(unsigned char& value, unsigned coverage) {
    if (coverage) value = static_cast<unsigned char>(value + (coverage * (255u - value) + 127) / 255);
  }
  void include(const PixelRect& rect) {
    inked_ = inked_.left == inked_.right
                 ? rect
                 : PixelRect{std::min(inked_.left, rect.left), std::min(inked_.top, rect.top),
                             std::max(inked_.right, rect.right), std::max(inked_.bottom, rect.bottom)};
  }

  PixelRect area_;
  int width_;
  std::vector<unsigned char> values_;
  // The part of the area that holds any coverage.
  PixelRect inked_;
};

// Lays one glyph's mask with its pen on pixel (x, y), resampled when the run
// is scaled.
void drawGlyph(Coverage& coverage, const GlyphMask& glyph, const GlyphRun& run, int x, int y) {
  const auto coverageAt = [&](int column, int row) {
    return glyph.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(glyph.width) + column];
  };
  if (run.scaleX == 1 && run.scaleY == 1) {
    coverage.add(glyph.coverage, glyph.width, glyph.height, x + glyph.left, y + glyph.top);
    return;
  }
  const PixelRect area =
      PixelRect{x + whole(std::floor(glyph.left * run.scaleX)), y + whole(std::floor(glyph.top * run.scaleY)),
                x + whole(std::ceil((glyph.left + glyph.width) * run.scaleX)),
                y + whole(std::ceil((glyph.top + glyph.height) * run.scaleY))}
          .intersected(coverage.area());
  if (area.left >= area.right || area.top >= area.bottom) return;
  // The glyph's column under each sample of each pixel column, and its row
  // under each sample of each pixel row (-1 off the glyph): worked out once
  // for the area, not again for every sample of every pixel.
  const auto sampled = [](int from, int to, int origin, double scale, int start, int size) {
    std::vector<int> at;
    at.reserve(static_cast<std::size_t>(to - from) * samples);
    for (int p = from; p < to; ++p)
      for (int sample = 0; sample < samples; ++sample) {
        const double index = std::floor((p - origin + (sample + 0.5) / samples) / scale) - start;
        at.push_back(index >= 0 && index < size ? static_cast<int>(index) : -1);
      }
    return at;
  };
  const std::vector<int> columns = sampled(area.left, area.right, x, run.scaleX, glyph.left, glyph.width);
  const std::vector<int> rows = sampled(area.top, area.bottom, y, run.scaleY, glyph.top, glyph.height);
  for (int py = area.top; py < area.bottom; ++py)
    for (int px = area.left; px < area.right; ++px) {
      const int* rowAt = &rows[static_cast<std::size_t>(py - area.top) * samples];
      const int* columnAt = &columns[static_cast<std::size_t>(px - area.left) * samples];
      unsigned sum = 0;
      for (int sy = 0; sy < samples; ++sy) {
        if (rowAt[sy] < 0) continue;
        for (int sx = 0; sx < samples; ++sx)
          if (columnAt[sx] >= 0) sum += coverageAt(columnAt[sx], rowAt[sy]);
      }
      coverage.add(px, py, (sum + samples * samples / 2) / (samples * samples));
    }
}

// `text` in `face`, laid out at its own size, or narrowed and then shrunk to
// fit `width`.
GlyphRun layOutRun(const std::string& text, TextFace face, double width) {
  GlyphRun run;
  double scale = 1;
  const GlyphFace* drawn = nearestFace(face, scale);
  if (!drawn) return run;
  for (char character : text)
    if (const GlyphMask* glyph = glyphFor(*drawn, character)) run.glyphs.push_back(glyph);
  run.scaleX = run.scaleY = scale;
  run.layOut();
  // A text wider than its box fits rather than spilling into the next widget:
  // narrower glyphs first, which keep their height, then smaller ones.
  if (run.advance > width) {
    const double fit = width / run.advance;
    const double narrow = std::max(fit, narrowestGlyphs);
    run.scaleX = scale * fit;
    run.scaleY = scale * fit / narrow;
    run.layOut();
  }
  return run;
}

// The halo's width at a picture's height: a pixel at the bar's own height,
// and about one again where a panel scales the picture down to its icons.
int haloRadius(int height) { return std::max(1, static_cast<int>(std::lround(height / 16.0))); }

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
    const int only = slotHeight_ ? fittingHeight({std::begin(heights), std::end(heights)}, *slotHeight_) : 0;
    for (int height : heights) {
      if (slotHeight_ && height != only) continue;
      if (shape_ == HostShape::Square) {
        Canvas canvas(height, height);
        drawGauge(canvas, figures, height);
        images.push_back(std::move(canvas).take());
        continue;
      }
      if (height == largestHeight) {
        images.push_back(drawStacked(figures, height));
        continue;
      }
      const double scale = contentScale(height);
      Canvas canvas(static_cast<int>(std::lround(length * scale)), height);
      if (height >= twoRowHeight)
        drawContent(canvas, *button, scale, {}, canvas.bounds(), haloRadius(height));
      else
        drawFigures(canvas, figures, figures.empty() ? 0 : length / static_cast<double>(figures.size()), height);
      images.push_back(std::move(canvas).take());
    }
    return images;
  }
  if (button->image()) images = drawImage(*button->image());
  if (slotHeight_) {
    std::vector<int> drawn;
    for (const Pixmap& image : images) drawn.push_back(image.height);
    const int only = fittingHeight(drawn, *slotHeight_);
    std::erase_if(images, [only](const Pixmap& image) { return image.height != only; });
  }
  return images;
}

void StatusItemRenderer::drawContent(Canvas& canvas, const View& view, double scale, platform::Point origin,
                                     const PixelRect& clip, int halo) const {
  for (const auto& subview : view.subviews()) {
    if (subview->isHidden()) continue;
    const platform::Rect frame = subview->frame();
    const platform::Point at{origin.x + frame.origin.x, origin.y + frame.origin.y};
    const Box box{at.x * scale, at.y * scale, frame.size.width * scale, frame.size.height * scale};
    const PixelRect inside =
        clip.intersected({pixel(box.x), pixel(box.y), pixel(box.x + box.width), pixel(box.y + box.height)});
    if (const auto* field = subview->asTextField())
      drawText(canvas, field->stringValue(), textFace(field->fontSize(), field->isBold(), scale), field->textColor(),
               box, field->alignment(), inside, halo);
    drawContent(canvas, *subview, scale, at, inside, halo);
  }
}

void StatusItemRenderer::drawFigures(Canvas& canvas, const std::vector<platform::StatusFigure>& figures,
                                     double columnWidth, int height) const {
  for (std::size_t i = 0; i < figures.size(); ++i)
    drawText(canvas, figures[i].text, singleRowFace(height), figures[i].color,
             {static_cast<double>(i) * columnWidth, 0, columnWidth, static_cast<double>(height)}, TextAlignment::Center,
             canvas.bounds(), haloRadius(height));
}

Pixmap StatusItemRenderer::drawStacked(const std::vector<platform::StatusFigure>& figures, int height) const {
  const TextFace titleFace = stackedTitleFace(height), figureFace = singleRowFace(height);
  const double unbounded = std::numeric_limits<double>::infinity();
  // Equal columns, each as wide as the widest title or figure any of them
  // takes, so that the picture keeps its size whatever the figures read.
  double widest = 0;
  for (const platform::StatusFigure& figure : figures) {
    widest = std::max(widest, layOutRun(figure.title, titleFace, unbounded).advance);
    for (const std::string* text : {&figure.text, &figure.widest})
      widest = std::max(widest, layOutRun(*text, figureFace, unbounded).advance);
  }
  const int gap = whole(std::lround(height * stackedColumnGap));
  const int column = whole(std::ceil(widest)) + gap;
  Canvas canvas(whole(static_cast<double>(column) * static_cast<double>(figures.size())), height);
  const int halo = haloRadius(height);
  stackedColumns_.resize(figures.size());
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const int at = whole(static_cast<double>(column) * static_cast<double>(i));
    StackedColumn shown{figures[i].title, figures[i].text, figures[i].color, appearance_, column, height, {}};
    if (stackedColumns_[i].shows(shown)) {
      canvas.put(stackedColumns_[i].pixels, at, 0);
      continue;
    }
    const PixelRect clip{at, 0, at + column, height};
    const double left = at + gap / 2.0, inner = column - gap;
    drawText(canvas, figures[i].title, titleFace, platform::Color::Label, {left, 0, inner, height * stackedTitleRows},
             TextAlignment::Left, clip, halo);
    drawText(canvas, figures[i].text, figureFace, figures[i].color,
             {left, height * stackedFigureTop, inner, height * (1 - stackedFigureTop)}, TextAlignment::Right, clip,
             halo);
    shown.pixels = canvas.copy(clip);
    stackedColumns_[i] = std::move(shown);
  }
  return std::move(canvas).take();
}

void StatusItemRenderer::drawGauge(Canvas& canvas, const std::vector<platform::StatusFigure>& figures, int size) const {
  if (figures.empty()) return;
  // Whole pixels throughout, so that bars and gaps stay crisp at every size;
  // lines a pixel wide at the bar's height and as many more as the square is
  // that height over, so that a panel halving the 44 pixel square gets the
  // 22 pixel one.
  const int count = static_cast<int>(figures.size());
  const int unit = std::max(1, size / barHeight);
  const int margin = unit;
  // Wide enough for a plate's edge on each side of a hollow outline.
  const int narrowest = 5 * unit;
  const int widest = std::max(narrowest, static_cast<int>(std::lround(size * 6.0 / barHeight)));
  int gap = margin;
  int barWidth = std::min((size - 2 * margin - (count - 1) * gap) / count, widest);
  if (barWidth < narrowest) {
    // Too small a square for gaps: neighbouring bars share their plates' edges.
    gap = -unit;
    barWidth = std::min((size - 2 * margin - (count - 1) * gap) / count, widest);
  }
  const int left = (size - count * barWidth - (count - 1) * gap) / 2;
  // Opaque: some hosts take the protocol's straight alpha for premultiplied
  // colour, which would brighten a translucent part into another colour.
  // Each bar is a plate of the look's own bar colour, so that its parts read
  // on any panel: the fill, rising from the bottom, and the empty part above
  // it, hollow, an outline in the label colour one line clear of the fill
  // (no solid track could stand apart from every fill and every panel).
  const platform::Rgb label = platform::srgb(platform::Color::Label, appearance_);
  for (int i = 0; i < count; ++i) {
    // The plate's edge rows lie in the margins, so the slot inside keeps its rows.
    const int x = left + i * (barWidth + gap);
    const PixelRect plate{x, margin - unit, x + barWidth, size - margin + unit};
    canvas.fill(plate, plateColor());
    const PixelRect inside{plate.left + unit, plate.top + unit, plate.right - unit, plate.bottom - unit};
    const int lines = (inside.bottom - inside.top) / unit;
    const int percent = gaugePercent(figures[i].fraction);
    // Any load at all shows at least one line of the bar.
    const int filled = unit * (percent == 0 ? 0 : std::max(1, static_cast<int>(std::lround(lines * percent / 100.0))));
    canvas.fill({inside.left, inside.bottom - filled, inside.right, inside.bottom},
                platform::srgb(figures[i].color, appearance_));
    const int emptyBottom = inside.bottom - filled - (filled > 0 ? unit : 0);
    if (emptyBottom <= inside.top) continue;
    canvas.fill({inside.left, inside.top, inside.right, inside.top + unit}, label);
    canvas.fill({inside.left, inside.top, inside.left + unit, emptyBottom}, label);
    canvas.fill({inside.right - unit, inside.top, inside.right, emptyBottom}, label);
    if (filled == 0) canvas.fill({inside.left, emptyBottom - unit, inside.right, emptyBottom}, label);
  }
}

void StatusItemRenderer::drawGlyphRun(Canvas& canvas, const std::string& text, TextFace face, platform::Color color,
                                      Box box, TextAlignment alignment, const PixelRect& clip) const {
  drawText(canvas, text, face, color, box, alignment, clip, 0);
}

void StatusItemRenderer::drawText(Canvas& canvas, const std::string& text, TextFace face, platform::Color color,
                                  Box box, TextAlignment alignment, const PixelRect& clip, int halo) const {
  if (text.empty() || box.width <= 0 || box.height <= 0 || face.pixels <= 0) return;
  // The halo is the text's too: it fits in the box with it.
  const GlyphRun run = layOutRun(text, face, std::max(box.width - 2.0 * halo, 1.0));
  if (run.glyphs.empty()) return;
  double x = box.x;
  switch (alignment) {
    case TextAlignment::Left: break;
    case TextAlignment::Center: x += (box.width - run.advance) / 2; break;
    case TextAlignment::Right: x += box.width - run.advance; break;
  }
  // Centre the ink, so titles and figures sit in the middle of their rows.
  const double baseline = box.y + (box.height - run.inkHeight) / 2 - run.inkTop;
  // Only the box and its halo's room are worked through.
  const PixelRect room{whole(std::floor(box.x)) - halo, whole(std::floor(box.y)) - halo,
                       whole(std::ceil(box.x + box.width)) + halo, whole(std::ceil(box.y + box.height)) + halo};
  Coverage coverage(clip.intersected(canvas.bounds()).intersected(room));
  for (std::size_t i = 0; i < run.glyphs.size(); ++i)
    drawGlyph(coverage, *run.glyphs[i], run, pixel(x + run.pens[i]), pixel(baseline));
  if (halo > 0) {
    // Glyphs at their own size have their halos drawn once and kept; a
    // resampled run has its own.
    if (run.scaleX == 1 && run.scaleY == 1) {
      Coverage halos(coverage.area());
      for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const GlyphMask& glyph = *run.glyphs[i];
        const std::vector<unsigned char>& grown = haloOfGlyph(glyph, halo);
        halos.addMost(grown.data(), glyph.width + 2 * halo, glyph.height + 2 * halo,
                      pixel(x + run.pens[i]) + glyph.left - halo, pixel(baseline) + glyph.top - halo);
      }
      halos.blendOnto(canvas, haloColor());
    } else {
      coverage.grown(halo).blendOnto(canvas, haloColor());
    }
  }
  coverage.blendOnto(canvas, platform::srgb(color, appearance_));
}

const std::vector<unsigned char>& StatusItemRenderer::haloOfGlyph(const GlyphMask& glyph, int radius) const {
  auto [kept, added] = halos_.try_emplace({&glyph, radius});
  if (added) kept->second = haloOf(glyph.coverage, glyph.width, glyph.height, radius);
  return kept->second;
}

platform::Rgb StatusItemRenderer::haloColor() const {
  return appearance_ == platform::Appearance::Dark ? black : white;
}

platform::Rgb StatusItemRenderer::plateColor() const {
  return appearance_ == platform::Appearance::Dark ? darkBar : lightBar;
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
