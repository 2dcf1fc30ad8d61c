#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"

namespace velmora::xembed {

// A picture in the tray's form (straight alpha, A R G B bytes) as the pixels
// of an X image of 32 bits a pixel in the server's byte order: premultiplied
// with its alpha for a 32-bit visual, or laid over an opaque `background` for
// a visual without alpha.
std::vector<std::uint8_t> toXPixels(const tray::Pixmap& picture, std::optional<platform::Rgb> background,
                                    bool mostSignificantFirst);

// Puts `picture` on `drawable` at (x, y) in strips small enough for any
// server's request limit. Nothing is drawn when the server does not keep
// `depth` in 32 bits a pixel, which every server for these visuals does.
void putPicture(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc, std::uint8_t depth,
                const tray::Pixmap& picture, std::optional<platform::Rgb> background, int x, int y);

}  // namespace velmora::xembed
