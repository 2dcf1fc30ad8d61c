#pragma once

namespace velmora::platform {

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching() = 0;
  virtual void applicationWillTerminate() = 0;
};

// The running application.
class Application {
 public:
  virtual ~Application() = default;
  // Ends the program: the delegate hears applicationWillTerminate, then the loop ends.
  virtual void terminate() = 0;
};

}  // namespace velmora::platform
