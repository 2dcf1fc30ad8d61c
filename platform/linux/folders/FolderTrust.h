#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::linux_platform {

// Why the running user must not keep files in `folder`, or nothing when it is a
// place of their own. As ssh trusts a home, a folder is the user's own when,
// from the folder (or the nearest part of it that exists) up to the home (up to
// "/" for a folder outside the home), each folder on its real path belongs to the
// user or to root and nobody else can write it: neither group- nor
// world-writable, unless it is root's and sticky, as /tmp is. The home itself
// must be the user's: root running with a user's HOME writes nothing there. Every
// link on the way to the folder must belong to the user or to root.
std::optional<std::string> whyNotTheUsersOwn(const std::filesystem::path& folder);

// Why the running user must not follow the link `link` (already known to be a
// link), or nothing when it belongs to the user or to root.
std::optional<std::string> whyNotFollowed(const std::filesystem::path& link);

}  // namespace velmora::linux_platform
