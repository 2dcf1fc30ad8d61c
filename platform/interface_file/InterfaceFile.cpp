#include "platform/interface_file/InterfaceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/interface_file/InterfaceFileParser.h"
#include "platform/interface_file/ObjectDecoder.h"
#include "platform/services/ErrorReport.h"

namespace velmora::platform {

namespace {

// Through C stdio rather than a file stream: streams set up the C++ locale
// machinery, which the programs otherwise never touch.
std::string readWholeFile(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw std::runtime_error(std::string("cannot be opened: ") + std::strerror(errno));
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, n);
  // A failed read (a folder, an I/O error) sets the error flag; the end of the file only the end flag.
  if (std::ferror(file.get())) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
  return text;
}

// Makes the objects of one file and keeps what the later steps need.
class Instantiation {
 public:
  std::shared_ptr<View> make(const ObjectDescription& description) {
    const ObjectDecoder decoder(description, [this](const ObjectDescription& subview) { return make(subview); });
    std::shared_ptr<View> object = description.objectClass->make(decoder);
    if (!object)
      throw std::runtime_error(description.location + ": the " + description.className + " could not be made");
    made_.push_back({&description, object});
    if (!description.id.empty()) byId_.emplace(description.id, object);
    return object;
  }

  void connectOutlets() const {
    for (const auto& [description, object] : made_) {
      for (const auto& [name, targetId] : description->outlets) {
        description->objectClass->outlets.at(name).connect(*object, byId_.at(targetId));
      }
    }
  }

  void runAfterOutletsConnected() const {
    for (const auto& [description, object] : made_) {
      if (description->objectClass->afterOutletsConnected) description->objectClass->afterOutletsConnected(*object);
    }
  }

 private:
  struct Made {
    const ObjectDescription* description;
    std::shared_ptr<View> object;
  };
  std::vector<Made> made_;
  std::map<std::string, std::shared_ptr<View>, std::less<>> byId_;
};

}  // namespace

std::filesystem::path interfaceFilePath(const Bundle& bundle, std::string_view name) {
  return bundle.resourcePath() / (std::string(name) + ".json");
}

std::optional<std::vector<std::shared_ptr<View>>> loadInterfaceFile(const Bundle& bundle, std::string_view name,
                                                                    const InterfaceClassRegistry& classes) {
  const std::filesystem::path path = interfaceFilePath(bundle, name);
  try {
    const std::vector<ObjectDescription> descriptions = parseInterfaceFile(readWholeFile(path), classes);
    Instantiation instantiation;
    std::vector<std::shared_ptr<View>> topLevelObjects;
    for (const auto& description : descriptions) topLevelObjects.push_back(instantiation.make(description));
    instantiation.connectOutlets();
    instantiation.runAfterOutletsConnected();
    return topLevelObjects;
  } catch (const std::exception& error) {
    platform::reportError("interface file \"" + path.string() + "\": " + error.what());
    return std::nullopt;
  }
}

}  // namespace velmora::platform
