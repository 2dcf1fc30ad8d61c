#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/interface_file/InterfaceClassRegistry.h"
#include "platform/services/Bundle.h"
#include "platform/view/View.h"

namespace velmora::platform {

// Where the interface file `name` of `bundle` lies: <resources>/<name>.json.
std::filesystem::path interfaceFilePath(const Bundle& bundle, std::string_view name);

// Instantiates the interface file `name` of `bundle`: makes every object through
// its class's decoding initialiser, then connects all outlets, then runs each
// object's post-connection step, and hands back the top-level objects in file
// order. A file that is missing, unreadable or malformed, names a class not in
// `classes`, or has an outlet naming nothing, gives nothing and one line on
// standard error naming the file and the fault.
std::optional<std::vector<std::shared_ptr<View>>> loadInterfaceFile(const Bundle& bundle, std::string_view name,
                                                                    const InterfaceClassRegistry& classes);

}  // namespace velmora::platform
