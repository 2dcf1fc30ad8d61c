#pragma once

#include <filesystem>
#include <optional>

namespace velmora::linux_platform {

// The user's home folder: $HOME when it is an absolute path, else this user's
// entry in the password database when that is absolute; nothing otherwise. A
// relative or empty value would name a folder below wherever the program
// happens to run, so it is ignored.
std::optional<std::filesystem::path> homeFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path
// (relative values are invalid by the XDG rules and ignored), else
// <home folder>/.config; nothing without a home folder.
std::optional<std::filesystem::path> configFolder();

// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute path to a
// folder that exists (the session makes it; programs never do); nothing
// otherwise.
std::optional<std::filesystem::path> runtimeFolder();

}  // namespace velmora::linux_platform
