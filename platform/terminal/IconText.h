#pragma once

#include <string>
#include <vector>

#include "platform/view/Image.h"

namespace velmora::terminal {

// The text form of an image: the lines of "<name>.txt" in the image's folder,
// or a plain glyph when that file is missing or empty.
std::vector<std::string> loadIconText(const platform::Image& image, bool unicode);

}  // namespace velmora::terminal
