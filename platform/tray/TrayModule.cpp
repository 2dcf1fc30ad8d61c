#include "platform/tray/TrayModule.h"

#include <dlfcn.h>

namespace velmora::tray {

std::filesystem::path TrayModule::pathInBundle(const platform::Bundle& bundle) {
  return bundle.bundlePath() / "Contents" / "PlugIns" / "velmora_tray.so";
}

std::optional<TrayModule> TrayModule::load(const std::filesystem::path& path, std::string& failure) {
  // Every symbol bound now, so a broken module fails here and not mid-run.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    failure = reason ? reason : path.string() + ": cannot be loaded";
    return std::nullopt;
  }
  dlerror();
  void* entry = dlsym(handle, "velmora_tray_status_bar");
  if (!entry) {
    failure = path.string() + ": no tray entry point";
    dlclose(handle);
    return std::nullopt;
  }
  return TrayModule(reinterpret_cast<VelmoraTrayStatusBarFactory>(entry));
}

std::unique_ptr<platform::StatusBar> TrayModule::makeStatusBar(sd_bus* bus, const platform::Bundle& bundle,
                                                               const platform::FileSystem& fileSystem) const {
  return std::unique_ptr<platform::StatusBar>(factory_(bus, &bundle, &fileSystem));
}

}  // namespace velmora::tray
