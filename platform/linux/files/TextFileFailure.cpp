#include "platform/linux/files/TextFileFailure.h"

#include <cerrno>
#include <cstring>

namespace velmora::linux_platform {

namespace {

// A read gives these errnos for what it will not read rather than for a failure
// of the system, whose texts would mislead.
std::string readFailure(int error) {
  if (error == -EFBIG) return "larger than 1 MiB";
  if (error == -EINVAL) return "not a regular file";
  return std::strerror(-error);
}

}  // namespace

std::string describeTextFileFailure(const TextFileResult& failure) {
  const std::string path = failure.path.string();
  const std::string temp = failure.temp.string();
  const auto cannot = [&](const std::string& what) { return "cannot " + what + ": " + std::strerror(-failure.error); };
  switch (failure.step) {
    case TextFileStep::read: return "cannot read " + path + ": " + readFailure(failure.error);
    case TextFileStep::reach: return cannot("reach " + path);
    case TextFileStep::makeFolder: return cannot("make the folder " + path);
    case TextFileStep::trust:
      return "will not write " + path + ": " +
             (failure.refusal.empty() ? std::strerror(-failure.error) : failure.refusal);
    case TextFileStep::followLink: return cannot("follow the link " + path);
    case TextFileStep::followLinks: return cannot("follow the links of " + path);
    case TextFileStep::createTemp: return cannot("create a temp file in " + path);
    case TextFileStep::inspect: return cannot("inspect " + temp);
    case TextFileStep::keepOwner: return cannot("give the owner and group of " + path + " to " + temp);
    case TextFileStep::setMode: return cannot("set the permissions of " + temp);
    case TextFileStep::write: return cannot("write " + temp);
    case TextFileStep::sync: return cannot("sync " + temp);
    case TextFileStep::replace: return cannot("replace " + path);
    case TextFileStep::syncFolder: return cannot("sync the folder " + path);
  }
  return cannot(path);
}

}  // namespace velmora::linux_platform
