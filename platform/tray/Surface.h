#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/tray/Pixmap.h"

namespace velmora::linux_platform {

// A cairo ARGB32 image surface, owned.
class Surface {
 public:
  // A fully transparent image of the given size in pixels.
  Surface(int width, int height);
  // The PNG file at `path`, or nothing when it cannot be read.
  static std::optional<Surface> fromPng(const std::filesystem::path& path);

  cairo_surface_t* get() const { return surface_.get(); }
  int width() const;
  int height() const;
  // The pixels in the protocol's form: cairo keeps premultiplied native-endian
  // words, hosts expect straight alpha with bytes in network order.
  Pixmap toPixmap() const;

 private:
  struct Release {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };
  explicit Surface(cairo_surface_t* surface) : surface_(surface) {}

  std::unique_ptr<cairo_surface_t, Release> surface_;
};

}  // namespace velmora::linux_platform
