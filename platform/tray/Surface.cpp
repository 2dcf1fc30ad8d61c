#include "platform/tray/Surface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora::linux_platform {

namespace {

// ceil(2^24 / alpha): multiplying by it and shifting divides exactly by alpha
// any numerator below 2^16, which every rounded channel * 255 is. Three
// divisions a pixel were most of the conversion.
constexpr auto reciprocals = [] {
  std::array<std::uint64_t, 256> table{};
  for (std::uint64_t alpha = 1; alpha < table.size(); ++alpha) table[alpha] = ((1ULL << 24) + alpha - 1) / alpha;
  return table;
}();

std::uint8_t unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
  if (alpha == 255) return static_cast<std::uint8_t>(channel);
  const std::uint64_t straight = ((channel * 255 + alpha / 2) * reciprocals[alpha]) >> 24;
  return static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
}

}  // namespace

Surface::Surface(int width, int height) : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}

std::optional<Surface> Surface::fromPng(const std::filesystem::path& path) {
  Surface loaded(cairo_image_surface_create_from_png(path.c_str()));
  if (cairo_surface_status(loaded.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return loaded;
}

int Surface::width() const { return cairo_image_surface_get_width(surface_.get()); }
int Surface::height() const { return cairo_image_surface_get_height(surface_.get()); }

Pixmap Surface::toPixmap() const {
  Pixmap pixmap;
  if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return pixmap;
  cairo_surface_flush(surface_.get());
  pixmap.width = width();
  pixmap.height = height();
  pixmap.argb.assign(static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height) * 4, 0);
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  std::uint8_t* out = pixmap.argb.data();
  for (int y = 0; y < pixmap.height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < pixmap.width; ++x, out += 4) {
      std::uint32_t word;
      std::memcpy(&word, row + x * 4, sizeof word);
      const std::uint32_t a = word >> 24;
      if (a == 0) continue;  // already zero
      out[0] = static_cast<std::uint8_t>(a);
      out[1] = unpremultiply((word >> 16) & 0xff, a);
      out[2] = unpremultiply((word >> 8) & 0xff, a);
      out[3] = unpremultiply(word & 0xff, a);
    }
  }
  return pixmap;
}

}  // namespace velmora::linux_platform
