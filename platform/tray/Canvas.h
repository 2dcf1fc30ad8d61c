#pragma once

#include <cstdint>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"

namespace velmora::tray {

// A rectangle of whole pixels, right and bottom edges excluded.
struct PixelRect {
  int left, top, right, bottom;
  PixelRect intersected(const PixelRect& other) const;
};

// Paints straight into a pixmap in the protocol's form (straight alpha, bytes
// in network order), so that nothing is converted before it is sent.
class Canvas {
 public:
  // A fully transparent image of the given size.
  Canvas(int width, int height);

  int width() const { return pixmap_.width; }
  int height() const { return pixmap_.height; }
  PixelRect bounds() const { return {0, 0, pixmap_.width, pixmap_.height}; }

  // Covers `rect` with an opaque colour.
  void fill(PixelRect rect, platform::Rgb color);
  // Lays `color` over the pixel at (x, y) with `coverage` (0 to 255) as its
  // alpha, as ink over what is there; pixels outside `clip` stay as they are.
  void blend(int x, int y, std::uint8_t coverage, platform::Rgb color, const PixelRect& clip);
  // Lays `color` over the canvas through a coverage mask of `width` x
  // `height` bytes whose top left pixel goes to (x, y).
  void blendMask(const unsigned char* coverage, int width, int height, int x, int y, platform::Rgb color,
                 const PixelRect& clip);
  // Copies a picture already in the protocol's form onto the whole canvas,
  // scaled to fit it by the mean of the pixels each one covers.
  void drawScaled(const Pixmap& picture);

  // The pixels of `rect`, which lies inside the canvas, as a picture of their own.
  Pixmap copy(PixelRect rect) const;
  // Puts `picture`'s pixels in place of those under it, its top left pixel at (x, y).
  void put(const Pixmap& picture, int x, int y);

  Pixmap take() && { return std::move(pixmap_); }

 private:
  std::uint8_t* at(int x, int y);
  const std::uint8_t* at(int x, int y) const;
  static std::size_t rowBytes(int width) { return static_cast<std::size_t>(width) * 4; }

  Pixmap pixmap_;
};

}  // namespace velmora::tray
