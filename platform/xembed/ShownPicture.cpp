#include "platform/xembed/ShownPicture.h"

namespace velmora::xembed {

bool ShownPicture::replace(const tray::Pixmap& picture, std::optional<platform::Rgb> background, int size) {
  Shown next{picture, background, size};
  if (shown_ == next) return false;
  shown_ = std::move(next);
  return true;
}

}  // namespace velmora::xembed
