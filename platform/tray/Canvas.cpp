#include "platform/tray/Canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace velmora::tray {

namespace {

// Ink of `color` and alpha `ink` over a pixel.
inline void blendPixel(std::uint8_t* pixel, unsigned ink, platform::Rgb color) {
  const unsigned under = pixel[0];
  if (ink == 255 || under == 0) {  // nothing shows through, or nothing is there
    pixel[0] = static_cast<std::uint8_t>(ink), pixel[1] = color.red, pixel[2] = color.green, pixel[3] = color.blue;
    return;
  }
  if (under == 255) {  // over an opaque pixel: it stays opaque
    const auto over = [&](unsigned inkChannel, unsigned underChannel) {
      return static_cast<std::uint8_t>((inkChannel * ink + underChannel * (255 - ink) + 127) / 255);
    };
    pixel[1] = over(color.red, pixel[1]), pixel[2] = over(color.green, pixel[2]), pixel[3] = over(color.blue, pixel[3]);
    return;
  }
  // What shows through the ink, weighted by the pixel's own alpha (0 to 255^2).
  const unsigned through = under * (255 - ink);
  const unsigned alpha = ink * 255 + through;  // the result's alpha, times 255
  const auto mix = [&](unsigned inkChannel, unsigned underChannel) {
    return static_cast<std::uint8_t>((inkChannel * ink * 255 + underChannel * through + alpha / 2) / alpha);
  };
  pixel[1] = mix(color.red, pixel[1]);
  pixel[2] = mix(color.green, pixel[2]);
  pixel[3] = mix(color.blue, pixel[3]);
  pixel[0] = static_cast<std::uint8_t>((alpha + 127) / 255);
}

}  // namespace

PixelRect PixelRect::intersected(const PixelRect& other) const {
  return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
          std::min(bottom, other.bottom)};
}

Canvas::Canvas(int width, int height) {
  pixmap_.width = std::max(width, 0);
  pixmap_.height = std::max(height, 0);
  pixmap_.argb.assign(static_cast<std::size_t>(pixmap_.width) * static_cast<std::size_t>(pixmap_.height) * 4, 0);
}

std::uint8_t* Canvas::at(int x, int y) { return const_cast<std::uint8_t*>(std::as_const(*this).at(x, y)); }

const std::uint8_t* Canvas::at(int x, int y) const {
  return pixmap_.argb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(pixmap_.width) + x) * 4;
}

Pixmap Canvas::copy(PixelRect rect) const {
  rect = rect.intersected(bounds());
  Pixmap part;
  part.width = std::max(0, rect.right - rect.left);
  part.height = std::max(0, rect.bottom - rect.top);
  part.argb.resize(rowBytes(part.width) * static_cast<std::size_t>(part.height));
  if (part.width == 0) return part;
  for (int y = 0; y < part.height; ++y)
    std::copy_n(at(rect.left, rect.top + y), rowBytes(part.width),
                part.argb.begin() + static_cast<std::ptrdiff_t>(rowBytes(part.width) * static_cast<std::size_t>(y)));
  return part;
}

void Canvas::put(const Pixmap& picture, int x, int y) {
  const PixelRect area = PixelRect{x, y, x + picture.width, y + picture.height}.intersected(bounds());
  if (area.left >= area.right) return;
  for (int row = area.top; row < area.bottom; ++row)
    std::copy_n(picture.argb.data() + rowBytes(picture.width) * static_cast<std::size_t>(row - y) +
                    rowBytes(area.left - x),
                rowBytes(area.right - area.left), at(area.left, row));
}

void Canvas::fill(PixelRect rect, platform::Rgb color) {
  rect = rect.intersected(bounds());
  if (rect.left >= rect.right) return;
  const std::uint8_t value[4] = {255, color.red, color.green, color.blue};
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* pixel = at(rect.left, y);
    // Whole pixels at a time: a gauge is mostly fills.
    for (int x = rect.left; x < rect.right; ++x, pixel += 4) std::memcpy(pixel, value, sizeof value);
  }
}

void Canvas::blend(int x, int y, std::uint8_t coverage, platform::Rgb color, const PixelRect& clip) {
  blendMask(&coverage, 1, 1, x, y, color, clip);
}

void Canvas::blendMask(const unsigned char* coverage, int width, int height, int x, int y, platform::Rgb color,
                       const PixelRect& clip) {
  const PixelRect area = PixelRect{x, y, x + width, y + height}.intersected(clip).intersected(bounds());
  for (int row = area.top; row < area.bottom; ++row) {
    const unsigned char* ink = coverage + static_cast<std::ptrdiff_t>(row - y) * width + (area.left - x);
    std::uint8_t* pixel = at(area.left, row);
    for (int column = area.left; column < area.right; ++column, ++ink, pixel += 4)
      if (*ink) blendPixel(pixel, *ink, color);
  }
}

void Canvas::drawScaled(const Pixmap& picture) {
  if (picture.width <= 0 || picture.height <= 0) return;
  for (int y = 0; y < pixmap_.height; ++y)
    for (int x = 0; x < pixmap_.width; ++x) {
      // The source pixels this one covers, at least one.
      const int x0 = x * picture.width / pixmap_.width, y0 = y * picture.height / pixmap_.height;
      const int x1 = std::max(x0 + 1, (x + 1) * picture.width / pixmap_.width);
      const int y1 = std::max(y0 + 1, (y + 1) * picture.height / pixmap_.height);
      // Colour weighted by alpha, so transparent pixels lend no colour.
      unsigned long alpha = 0, red = 0, green = 0, blue = 0, count = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++count) {
          const std::uint8_t* source =
              picture.argb.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(picture.width) + sx) * 4;
          alpha += source[0], red += source[0] * source[1], green += source[0] * source[2],
              blue += source[0] * source[3];
        }
      std::uint8_t* pixel = at(x, y);
      pixel[0] = static_cast<std::uint8_t>((alpha + count / 2) / count);
      if (alpha == 0) continue;
      pixel[1] = static_cast<std::uint8_t>((red + alpha / 2) / alpha);
      pixel[2] = static_cast<std::uint8_t>((green + alpha / 2) / alpha);
      pixel[3] = static_cast<std::uint8_t>((blue + alpha / 2) / alpha);
    }
}

}  // namespace velmora::tray
