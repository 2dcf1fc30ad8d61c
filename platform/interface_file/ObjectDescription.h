#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/interface_file/InterfaceClassRegistry.h"
#include "platform/view/Color.h"
#include "platform/view/Geometry.h"
#include "platform/view/View.h"

namespace velmora::platform {

// One object of an interface file, checked and ready to be made.
struct ObjectDescription {
  std::string className;
  const InterfaceClassRegistry::Class* objectClass = nullptr;
  std::string id;        // empty: no outlet can name it
  std::string location;  // where it sits in the file, for messages
  std::optional<Rect> frame;
  std::optional<bool> hidden;
  std::optional<std::string> text;
  std::optional<Color> textColor;
  std::optional<double> fontSize;
  std::optional<bool> bold;
  std::optional<TextAlignment> alignment;
  std::vector<ObjectDescription> subviews;
  // Outlet name, then the id of the object it is connected to, in file order.
  std::vector<std::pair<std::string, std::string>> outlets;
};

}  // namespace velmora::platform
