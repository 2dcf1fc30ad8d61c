#include "platform/linux/session/XdgLoginItems.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/linux/files/TextFile.h"
#include "platform/linux/files/TextFileFailure.h"
#include "platform/linux/folders/UserFolders.h"
#include "platform/linux/session/BundleInfo.h"
#include "platform/services/ErrorReport.h"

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

// Whether an entry's text runs `executable`, a login item's program, from this
// bundle or any other copy of it: the same path within the bundle
// (Contents/Library/LoginItems/<item>.app/Contents/MacOS/<program>), wherever the
// bundle is. So an entry an older Velmora wrote from a bundle since moved is
// still ours, and so is one a desktop turned off (Hidden=true); a link to
// another program's entry, or any other file in our entry's place, is not.
bool runsTheLoginItem(std::string_view text, const std::filesystem::path& executable) {
  constexpr std::ptrdiff_t depthInBundle = 7;
  const auto program = DesktopEntry::programOf(text);
  if (!program || !program->starts_with('/')) return false;
  const std::filesystem::path programPath(*program);
  const std::vector<std::filesystem::path> theirs(programPath.begin(), programPath.end());
  const std::vector<std::filesystem::path> ours(executable.begin(), executable.end());
  return std::ssize(theirs) > depthInBundle && std::ssize(ours) > depthInBundle &&
         std::equal(theirs.end() - depthInBundle, theirs.end(), ours.end() - depthInBundle);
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
  bool foreign = false;
  // An entry we cannot read may hold the user's choice (Hidden=true): it is
  // never replaced blind, and neither is one that is not ours. Only our own keys
  // are brought up to date; an unchanged entry is left alone (no needless write,
  // no new inode).
  const TextFileResult result = updateTextFile(
      entryPath,
      [&](const TextFileContent& current) -> std::optional<std::string> {
        if (current.error == -ENOENT) return entry->text();
        foreign = !runsTheLoginItem(current.text, entry->executable);
        if (foreign) return std::nullopt;
        std::string text = entry->updated(current.text);
        if (text == current.text) return std::nullopt;
        return text;
      },
      0644);
  if (foreign)
    platform::reportError("autostart: " + entryPath.string() +
                          " is not Velmora's entry (it does not run Velmora's launcher), so it is left as it is" +
                          " and Velmora does not start at login");
  else if (result.failed())
    platform::reportError("autostart: " + describeTextFileFailure(result) + "; Velmora does not start at login");
  return !result.failed() && !foreign;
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
