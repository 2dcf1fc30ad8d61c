#include "platform/linux/session/XdgLoginItems.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/linux/files/TextFile.h"
#include "platform/linux/folders/UserFolders.h"
#include "platform/linux/session/BundleInfo.h"

namespace velmora::linux_platform {

namespace {
// The identifier names the entry's file, so it must be one plain file name.
bool usableAsFileName(const std::string& identifier) {
  return !identifier.empty() && identifier != "." && identifier != ".." && identifier.find('/') == std::string::npos &&
         identifier.find('\0') == std::string::npos;
}

bool isExecutableFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::optional<std::filesystem::path> XdgLoginItems::autostartFolder() {
  auto folder = configFolder();
  if (!folder) return std::nullopt;
  return *folder / "autostart";
}

bool XdgLoginItems::setLoginItemEnabled(const std::string& bundleIdentifier, bool enabled) {
  const auto folder = autostartFolder();
  if (!usableAsFileName(bundleIdentifier) || !folder) return false;
  const auto entryPath = *folder / (bundleIdentifier + ".desktop");
  if (enabled) return enable(entryPath, bundleIdentifier);
  std::error_code ec;
  std::filesystem::remove(entryPath, ec);  // already absent counts as removed
  return !ec;
}

bool XdgLoginItems::enable(const std::filesystem::path& entryPath, const std::string& bundleIdentifier) {
  const auto entry = entryForLoginItem(bundleIdentifier);
  if (!entry) return false;
  const TextFileContent current = readTextFile(entryPath);
  // An entry we cannot read may hold the user's choice (Hidden=true): never replace it blind.
  if (current.state == TextFileContent::State::unreadable) return false;
  if (current.state == TextFileContent::State::missing) return !writeTextFileAtomically(entryPath, entry->text(), 0644);
  // Only our own keys are brought up to date; an unchanged entry is left alone
  // (no needless write, no new inode).
  const std::string text = entry->updated(current.text);
  if (text == current.text) return true;
  return !writeTextFileAtomically(entryPath, text, 0644);
}

std::optional<DesktopEntry> XdgLoginItems::entryForLoginItem(const std::string& bundleIdentifier) const {
  if (bundle_.bundlePath().empty()) return std::nullopt;  // an unknown bundle, not the current folder
  std::error_code ec;
  const auto folder = std::filesystem::absolute(bundle_.bundlePath() / "Contents" / "Library" / "LoginItems", ec);
  if (ec) return std::nullopt;
  std::vector<std::filesystem::path> items;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".app") items.push_back(it->path());
  std::sort(items.begin(), items.end());  // the same choice every time should two claim the identifier

  for (const auto& item : items) {
    const auto info = BundleInfo::read(BundleInfo::infoFileOf(item));
    if (!info || info->identifier != bundleIdentifier || !usableAsFileName(info->executable)) continue;
    const auto executable = item / "Contents" / "MacOS" / info->executable;
    if (!isExecutableFile(executable)) continue;
    return DesktopEntry{info->name.empty() ? info->executable : info->name, executable.lexically_normal()};
  }
  return std::nullopt;
}

}  // namespace velmora::linux_platform
