#pragma once

#include <string_view>
#include <vector>

#include "platform/interface_file/InterfaceClassRegistry.h"
#include "platform/interface_file/ObjectDescription.h"

namespace velmora::platform {

// Reads the JSON text of an interface file into its top-level objects, checking
// everything that can be checked before an object is made: the syntax, every
// class against `classes`, every attribute's name and type, ids, and that each
// outlet exists on its object and names an object of a type it accepts.
// Throws std::runtime_error saying where and what is wrong.
//
// { "objects": [ { "class": "StatusBarView", "id": "...", "frame": [x, y, w, h],
//     "hidden": false, "subviews": [ ... ], "outlets": { "CPUView": "<id>" } } ] }
// Frames are in points, relative to the superview, with y growing downward.
// Text fields also take "text", "textColor" (a colour name), "fontSize", "bold"
// and "alignment" ("left", "center", "right").
std::vector<ObjectDescription> parseInterfaceFile(std::string_view text, const InterfaceClassRegistry& classes);

}  // namespace velmora::platform
