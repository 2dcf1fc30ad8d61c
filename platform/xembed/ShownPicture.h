#pragma once

#include <optional>

#include "platform/tray/Pixmap.h"
#include "platform/view/Color.h"

namespace velmora::xembed {

// What an icon's window shows: the picture last put there, over what, in a slot
// of what size. A change of a figure often moves no bar by a pixel at a tray's
// size, and putting the same pixels again would cost the X server a round of
// requests for nothing.
class ShownPicture {
 public:
  // Whether `picture` over `background` in a slot of `size` differs from what
  // shows; it is taken as shown from then on.
  bool replace(const tray::Pixmap& picture, std::optional<platform::Rgb> background, int size);
  // The window's pixels are lost (exposed, or a new window): the next picture
  // differs whatever it is.
  void forget() { shown_.reset(); }

 private:
  struct Shown {
    tray::Pixmap picture;
    std::optional<platform::Rgb> background;
    int size = 0;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> shown_;
};

}  // namespace velmora::xembed
