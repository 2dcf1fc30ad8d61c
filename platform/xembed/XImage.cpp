#include "platform/xembed/XImage.h"

#include <algorithm>

namespace velmora::xembed {

namespace {

bool fourBytesAPixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
  return false;
}

}  // namespace

std::vector<std::uint8_t> toXPixels(const tray::Pixmap& picture, std::optional<platform::Rgb> background,
                                    bool mostSignificantFirst) {
  std::vector<std::uint8_t> pixels(picture.argb.size());
  for (std::size_t i = 0; i + 3 < picture.argb.size(); i += 4) {
    const unsigned alpha = picture.argb[i];
    const auto over = [&](std::uint8_t ink, std::uint8_t under) {
      return static_cast<std::uint8_t>((ink * alpha + under * (255 - alpha) + 127) / 255);
    };
    const std::uint8_t a = background ? 255 : static_cast<std::uint8_t>(alpha);
    const std::uint8_t r = over(picture.argb[i + 1], background ? background->red : 0);
    const std::uint8_t g = over(picture.argb[i + 2], background ? background->green : 0);
    const std::uint8_t b = over(picture.argb[i + 3], background ? background->blue : 0);
    const std::uint8_t bytes[] = {b, g, r, a};
    for (int k = 0; k < 4; ++k) pixels[i + static_cast<std::size_t>(k)] = bytes[mostSignificantFirst ? 3 - k : k];
  }
  return pixels;
}

void putPicture(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth,
                const tray::Pixmap& picture, std::optional<platform::Rgb> background, int x, int y) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (picture.width <= 0 || !fourBytesAPixel(setup, depth)) return;
  const std::vector<std::uint8_t> pixels =
      toXPixels(picture, background, setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST);
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  // Well below the 256 kB every server takes in one request.
  const int rowsAStrip = std::max(1, static_cast<int>(65536 / rowBytes));
  for (int top = 0; top < picture.height; top += rowsAStrip) {
    const int rows = std::min(rowsAStrip, picture.height - top);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(picture.width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + top), 0,
                  depth, static_cast<std::uint32_t>(rows * rowBytes), pixels.data() + top * rowBytes);
  }
}

}  // namespace velmora::xembed
