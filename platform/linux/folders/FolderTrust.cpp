#include "platform/linux/folders/FolderTrust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/linux/folders/UserFolders.h"

namespace velmora::linux_platform {

namespace {

bool ownedByUserOrRoot(const struct stat& info) { return info.st_uid == ::geteuid() || info.st_uid == 0; }

std::string belongsTo(const std::filesystem::path& path, const struct stat& info) {
  return path.string() + " belongs to uid " + std::to_string(info.st_uid) + ", not to this user (uid " +
         std::to_string(::geteuid()) + ")";
}

// The path with every link resolved, or nothing when it cannot be resolved.
std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

// The first link on the way to `folder` that belongs to somebody else.
std::optional<std::string> foreignLinkOnTheWay(const std::filesystem::path& folder) {
  std::filesystem::path prefix;
  for (const auto& part : folder) {
    prefix /= part;
    struct stat info {};
    // What does not exist yet is made by this user.
    if (::lstat(prefix.c_str(), &info) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode))
      if (auto why = whyNotFollowed(prefix)) return why;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> whyNotFollowed(const std::filesystem::path& link) {
  struct stat info {};
  if (::lstat(link.c_str(), &info) != 0 || ownedByUserOrRoot(info)) return std::nullopt;
  return "the link " + belongsTo(link, info);
}

std::optional<std::string> whyNotTheUsersOwn(const std::filesystem::path& folder) {
  if (auto why = foreignLinkOnTheWay(folder)) return why;
  // Missing folders are made by this user, so the nearest one that exists decides.
  std::filesystem::path existing = folder;
  struct stat info {};
  while (::stat(existing.c_str(), &info) != 0 && existing != existing.parent_path()) existing = existing.parent_path();
  const auto real = realPath(existing);
  // A path that cannot be looked at cannot be written either; the write says why.
  if (!real) return std::nullopt;
  const auto home = homeFolder();
  const auto realHome = home ? realPath(*home) : std::nullopt;
  for (std::filesystem::path at = *real;; at = at.parent_path()) {
    if (::lstat(at.c_str(), &info) != 0) return std::nullopt;
    if (at == realHome && info.st_uid != ::geteuid()) return "the home " + belongsTo(*home, info);
    if (!ownedByUserOrRoot(info)) return belongsTo(at, info);
    const bool rootsAndSticky = info.st_uid == 0 && (info.st_mode & S_ISVTX);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !rootsAndSticky) return at.string() + " is writable by others";
    // Above the home is the system's business (ssh stops there too).
    if (at == realHome || at == at.parent_path()) return std::nullopt;
  }
}

}  // namespace velmora::linux_platform
