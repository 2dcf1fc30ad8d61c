#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velmora::linux_platform {

// Whether `identifier` is a plain reverse-domain name (letters, digits, '-',
// '.', not starting with '.'), and so names a file that stays in its folder.
bool isPlainIdentifier(std::string_view identifier);

// Where the application `identifier` keeps its settings:
// <config folder>/<identifier>.conf. Nothing when there is no config folder or
// the identifier is not plain, so that it can never point outside that folder.
std::optional<std::filesystem::path> keyFilePath(std::string_view identifier);

}  // namespace velmora::linux_platform
